#pragma once

#include "catalogue/configuration_settings.h"
#include "raster/document_pages.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tramidoc {

// How long a scan waits for the scanner to send anything before it gives up; empty or not a
// positive number: kDefaultScanSilenceSeconds.
constexpr SettingKey kScanSilence{"ESCANER", "SEGUNDOS_SIN_DATOS"};
inline constexpr int kDefaultScanSilenceSeconds = 60;

// Told the number of pages scanned so far, after each page and every tenth of a second while
// the scan waits; an Error it raises ends the scan as a failure at once, even inside a page.
using ScanProgress = std::function<void(int scanned)>;

// A scanner as SANE reports it: its device name, which the configuration keeps and `escanear`
// takes, and its maker and model, which people recognise.
struct ScannerDevice {
    QString name;
    QString vendor;
    QString model;

    // Maker and model with the device name after, "Noname frontend-tester (test:0)"; the name
    // alone when SANE tells neither.
    [[nodiscard]] QString label() const;
};

// Every scanner SANE finds, in its order (empty when there is none). The search runs in the
// scanning helper and is given up after a limit, with the scanners found by then.
std::vector<ScannerDevice> cargo_combo_escaners();

// The scanner to use: `chosen` when given, else the one the configuration names; raises
// "Debe indicar Escaner en la configuracion" when there is none.
QString configuredScanner(const QString& chosen = {});

// Fills `pages`, emptied first, with the pages the named scanner delivers: every page of its
// feeder when it has one, else one page. The scanning helper asks for 200 dpi, black and white
// and an A4 area; a value the scanner refuses keeps the scanner's own, and pages that come in
// gray or colour are thresholded. `document`, the pages the document already holds, counts
// towards the page limit and the pixel budget: the scan stops at either, keeps what it scanned
// and says so through the notifier (a warning). A failed or cancelled scan, a scanner silent for
// `kScanSilence` and a helper that dies leave no page, say why through the notifier (naming the
// scanner) and answer false.
bool escanear(const QString& Escaner, TPaginasImagen& pages, const TPaginasImagen& document = {},
              const ScanProgress& progress = {});

} // namespace tramidoc
