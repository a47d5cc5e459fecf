#pragma once

#include "catalogue/configuration_settings.h"

#include <QString>
#include <QUrl>

namespace tramidoc::ui {

// The two web pages of the tool bar, whose hosts are settings that the configuration sets.
struct WebPage {
    SettingKey key; // the setting holding the host
    QString path;   // fixed part of the address after the host
    QString what;   // how a message names the page
};

// The maker's web site ("Norvalia").
[[nodiscard]] WebPage norvaliaPage();
// The customs authority's web application ("Web DNA").
[[nodiscard]] WebPage webDnaPage();

// "https://" + the setting's host + the page's path; raises Error, naming the setting, when it
// is empty or is not a host.
[[nodiscard]] QUrl webAddress(const WebPage& page);

// Opens the page in the system's browser; raises Error when the setting or the browser fails.
void abrirPagina(const WebPage& page);

} // namespace tramidoc::ui
