/*
 * Lists scanners and scans pages by talking to a `ScanHelper`, one helper for each listing or
 * scan. A scan sends Open, then one Start for each page, and `receivePage` assembles the frames
 * that come back, which `escanear` turns into black-and-white pages. Two outcomes are kept apart:
 * a `ScanStatus` or `Error` drops all the pages of the scan, while a `LimitReached` after the
 * first page keeps them and warns.
 */
#include "capture/scanner.h"

#include "capture/scan_helper.h"
#include "capture/scan_status.h"
#include "capture/scanner_frame.h"
#include "common/error.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "raster/binarization.h"
#include "raster/image_limits.h"

#include <sane/sane.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace tramidoc {

namespace {

using namespace std::chrono_literals;
using scan_protocol::Kind;

// Network scanners take a while to answer a search; a search that takes longer finds nothing.
constexpr auto kListingSilence = 30s;

// A SANE status that ended the scan; `opening` when it answered the opening.
struct ScanStatus {
    // A plain int, as the number arrives from the helper and may be none of SANE's.
    int status;
    bool opening = false;
};

// A limit of the document (its pixel budget) that the next page would pass: the scan stops there.
struct LimitReached {
    QString reason;
};

Error notOurs()
{
    return Error(QStringLiteral("el programa de escaneo envió datos que no son suyos"));
}

int statusOf(const ScanHelper::Message& m)
{
    const auto status = scan_protocol::readNumbers<std::int32_t, 1>(
        m.payload.constData(), static_cast<std::size_t>(m.payload.size()));
    if (!status) {
        throw notOurs();
    }
    return (*status)[0];
}

std::chrono::milliseconds scanSilence()
{
    const int seconds = kScanSilence.readInteger();
    // Zero or a negative setting falls back to the default, since a zero limit would give the
    // helper up almost at once.
    return std::chrono::seconds(seconds > 0 ? seconds : kDefaultScanSilenceSeconds);
}

// The page the helper sends after a Start: every frame until the last. Charged to the pixel
// budget and its memory to kMaxRasterBytes before its buffers are allocated: at once when the
// scanner tells the length beforehand, else as each piece of data comes; no frame may bring more
// than its parameters say. Empty when the feeder ran out (`more` false).
std::optional<QImage> receivePage(ScanHelper& helper, PixelBudget& budget,
                                  const QString& scannerName, int number, bool first,
                                  const std::function<void()>& poll)
{
    // Stays empty for a page sent as a single gray or colour frame; the first red, green or blue
    // frame makes it three long.
    std::vector<QByteArray> planes;
    int received = 0; // one bit per colour frame
    SANE_Parameters p{};
    // Set by the first Parameters of the page and not reset between frames; data or an end before
    // it breaks the protocol.
    bool described = false;
    QByteArray data;
    qint64 frameLimit = kMaxRasterBytes;
    bool loaded = false;
    // Charges the real budget, once a page. The budget's `Error` becomes `LimitReached` so that
    // `escanear` can keep the pages already in.
    auto loadPage = [&](qint64 width, qint64 height) {
        try {
            budget.charge(width, height, scannerName, number);
        } catch (const Error& e) {
            throw LimitReached{e.message()};
        }
        loaded = true;
    };
    // A page of `lines` lines, so far or in all: within the page's memory and the budget's pixels.
    auto fits = [&](qint64 lines) {
        // Too much memory for one page is an `Error` and loses the scan, unlike the pixel budget
        // below, which only stops it.
        if (pageBytes(p, lines) > kMaxRasterBytes) {
            throw Error(QStringLiteral("imagen demasiado grande"));
        }
        // A copy is charged because this check runs again for each piece of a page of unknown
        // length; the real budget would count the same lines many times.
        PixelBudget trial = budget;
        try {
            trial.charge(p.pixels_per_line, lines, scannerName, number);
        } catch (const Error& e) {
            throw LimitReached{e.message()};
        }
    };
    for (;;) {
        ScanHelper::Message m = helper.receive(poll);
        switch (m.kind) {
        case Kind::Status: {
            const int status = statusOf(m);
            // An empty feeder is the normal end only between pages. On the first page, or once a
            // frame has begun, it is reported as a failure.
            if (status == SANE_STATUS_NO_DOCS && !first && !described) {
                return std::nullopt; // the feeder is empty: every page is in
            }
            throw ScanStatus{status};
        }
        case Kind::Parameters: {
            const auto read =
                scan_protocol::readNumbers<std::int32_t, scan_protocol::kParameterFields>(
                    m.payload.constData(), static_cast<std::size_t>(m.payload.size()));
            if (!read) {
                throw notOurs();
            }
            const auto& f = *read;
            p.format = static_cast<SANE_Frame>(f[0]);
            p.last_frame = f[1];
            p.bytes_per_line = f[2];
            p.pixels_per_line = f[3];
            p.lines = f[4];
            p.depth = f[5];
            described = true;
            // Only this reference is dropped: a colour frame's bytes live on in `planes`, which
            // shares them.
            data = QByteArray();
            if (p.bytes_per_line <= 0 || p.pixels_per_line <= 0) {
                throw Error(QStringLiteral("el escáner no informó el tamaño de la imagen"));
            }
            // SANE gives -1 lines when the length is unknown; one line is then tested, so a page
            // too wide is refused before any data.
            fits(std::max(p.lines, 1));
            {
                // At most the lines the page's memory holds, or those announced.
                const qint64 lines = kMaxRasterBytes / std::max<qint64>(pageBytes(p, 1), 1);
                // For example, 2,550 bytes a line and 3,300 announced lines allow 8,415,000 bytes,
                // if the memory limit holds that many lines.
                frameLimit = static_cast<qint64>(p.bytes_per_line) *
                             (p.lines > 0 ? std::min<qint64>(p.lines, lines) : lines);
            }
            // A page in three colour frames brings Parameters three times but is charged once.
            if (!loaded && p.lines > 0) {
                loadPage(p.pixels_per_line, p.lines);
            }
            if (p.lines > 0) {
                data.reserve(frameLimit);
            }
            break;
        }
        case Kind::Data: {
            if (!described) {
                throw notOurs();
            }
            const qint64 size = data.size() + m.payload.size();
            if (p.lines <= 0) {
                // Rounded up, so a partial line counts: 5,101 bytes at 2,550 a line are 3 lines.
                fits((size + p.bytes_per_line - 1) / p.bytes_per_line);
            }
            if (size > frameLimit) {
                throw Error(p.lines <= 0
                                ? QStringLiteral("imagen demasiado grande")
                                : QStringLiteral("el escáner envió más datos de los que anunció"));
            }
            if (data.capacity() < size) {
                // Grown by doubling, never past what the page may take.
                data.reserve(std::min(frameLimit, std::max(size, 2 * data.capacity())));
            }
            data += m.payload;
            break;
        }
        case Kind::FrameEnd:
            if (!described) {
                throw notOurs();
            }
            if (p.format == SANE_FRAME_RED || p.format == SANE_FRAME_GREEN ||
                p.format == SANE_FRAME_BLUE) {
                // SANE numbers red, green and blue in a row, giving planes 0, 1 and 2; green, for
                // one, sets bit 0b010.
                const int color = p.format - SANE_FRAME_RED;
                planes.resize(3);
                planes[static_cast<std::size_t>(color)] = data;
                received |= 1 << color;
            }
            break;
        case Kind::PageEnd: {
            if (!described || p.last_frame == 0) {
                throw notOurs();
            }
            // All three colours must have come, in any order; a page without colour frames skips
            // the check.
            if (!planes.empty() && received != 0b111) {
                throw Error(QStringLiteral("el escáner entregó una imagen en color incompleta"));
            }
            QImage raster = rasterFromFrames(p, data, planes);
            // With no announced length the height is known only now, so the charge waited until
            // here.
            if (!loaded) {
                loadPage(raster.width(), raster.height());
            }
            return raster;
        }
        default: throw notOurs();
        }
    }
}

} // namespace

QString ScannerDevice::label() const
{
    // Vendor "V", model "M" and name "n" give "V M (n)"; with vendor and model blank the name
    // stands alone.
    QString product = vendor.trimmed();
    if (const QString kind = model.trimmed(); !kind.isEmpty()) {
        product += (product.isEmpty() ? QString() : QStringLiteral(" ")) + kind;
    }
    return product.isEmpty() ? name : product + QStringLiteral(" (") + name + QLatin1Char(')');
}

std::vector<ScannerDevice> cargo_combo_escaners()
{
    std::vector<ScannerDevice> devices;
    try {
        ScanHelper helper(kListingSilence);
        helper.send(Kind::List);
        // Any message other than a Device ends the list.
        for (ScanHelper::Message m = helper.receive(); m.kind == Kind::Device;
             m = helper.receive()) {
            // Fields are split at NUL bytes, and `value` gives an empty one where the helper sent
            // fewer than three.
            const QList<QByteArray> fields = m.payload.split('\0');
            devices.push_back({QString::fromUtf8(fields.value(0)),
                               QString::fromUtf8(fields.value(1)),
                               QString::fromUtf8(fields.value(2))});
        }
        helper.finish();
    } catch (const Error&) {
        // What was found before the helper failed or gave up.
    }
    return devices;
}

bool escanear(const QString& Escaner, TPaginasImagen& pages, const TPaginasImagen& document,
              const ScanProgress& progress)
{
    pages.clear();
    const QString prefix =
        QStringLiteral("No se pudo escanear con \"") + Escaner + QStringLiteral("\": ");
    // The maximum covers the existing document and the new pages together: a document three short
    // of it leaves room for three.
    const int maximum = kMaxPages - document.count();
    if (maximum <= 0) {
        mensaje_error(prefix + QStringLiteral("el documento ya tiene el máximo de ") +
                      formats::integer(kMaxPages) + QStringLiteral(" páginas"));
        return false;
    }
    PixelBudget budget;
    try {
        // The pages already in the document use up the budget first, so the scan gets only what
        // remains.
        budget.charge(document, {});
    } catch (const Error& e) {
        mensaje_error(prefix + e.message());
        return false;
    }
    // Whatever `progress` raises passes out through `receive`, and the helper's destructor then
    // cancels the scan.
    const std::function<void()> poll = [&progress, &pages] {
        if (progress) {
            progress(pages.count());
        }
    };

    QString stopReason; // why the scan stopped before the feeder was empty
    try {
        ScanHelper helper(scanSilence());
        helper.send(Kind::Open, Escaner.toUtf8());
        const ScanHelper::Message opened = helper.receive(poll);
        if (opened.kind == Kind::Status) {
            // Marked as opening, so that an invalid argument reads as a scanner not found.
            throw ScanStatus{statusOf(opened), true};
        }
        // A message of another kind gives no value, so the one test below covers both a wrong kind
        // and a bad payload.
        const auto read =
            opened.kind == Kind::Opened
                ? scan_protocol::readNumbers<double, scan_protocol::kOpenedFields>(
                      opened.payload.constData(), static_cast<std::size_t>(opened.payload.size()))
                : std::nullopt;
        if (!read) {
            throw notOurs();
        }
        const auto& obtained = *read;
        const bool feeder = obtained[0] != 0;
        // The resolutions are those the helper reports after opening, and they go into each page's
        // parameters.
        const int dpiX = checkedResolution(obtained[1], Escaner);
        const int dpiY = checkedResolution(obtained[2], Escaner);
        for (;;) {
            // Checked before Start, so no sheet is asked for that could not be kept.
            if (pages.count() >= maximum) {
                stopReason = QStringLiteral("El escaneo se detuvo al llegar al máximo de ") +
                             formats::integer(kMaxPages) +
                             QStringLiteral(" páginas por documento; las hojas que queden en el "
                                            "alimentador no se escanearon");
                break;
            }
            helper.send(Kind::Start);
            std::optional<QImage> raster;
            try {
                // Numbered within the whole document: with 4 pages there and 2 scanned, this one
                // is 7.
                raster = receivePage(helper, budget, Escaner, document.count() + pages.count() + 1,
                                     pages.empty(), poll);
            } catch (const LimitReached& limit) {
                // With no page to keep, the limit is a plain failure.
                if (pages.empty()) {
                    throw Error(limit.reason);
                }
                stopReason = QStringLiteral("El escaneo se detuvo: ") + limit.reason;
                break;
            }
            if (!raster) {
                break;
            }
            // Added only after the whole page arrived, so a failed one leaves no empty entry.
            TPaginaImagen& page = pages.add();
            QImage image = normalizeRaster(std::move(*raster));
            if (image.format() != QImage::Format_Mono) {
                image = binarization::toBlackAndWhite(image, dpiX);
            }
            page.setImage(std::move(image));
            page.pack();
            page.Params.DpiX = dpiX;
            page.Params.DpiY = dpiY;
            page.Params.BitsPerSample = 1;
            page.Params.SamplesPerPixel = 1;
            page.Params.Compression = compression::kNone;
            // Reports the new count at once, apart from the timed calls inside `receive`.
            poll();
            // Without a feeder there is one sheet, and another Start would scan it again.
            if (!feeder) {
                break;
            }
        }
        // After an early stop `finish` is skipped, so the destructor sends a cancel instead of
        // letting the helper go on.
        if (stopReason.isEmpty()) {
            helper.finish();
        }
    } catch (const ScanStatus& s) {
        // A jam on the fifth sheet drops the four before it too. The helper has already ended when
        // the message shows.
        pages.clear();
        mensaje_error(s.status == SANE_STATUS_CANCELLED
                          ? QStringLiteral("Escaneo cancelado")
                          : prefix + scanStatusText(s.status, s.opening));
        return false;
    } catch (const Error& e) {
        pages.clear();
        mensaje_error(prefix + e.message());
        return false;
    }
    // Shown once the helper is gone, so an open box does not hold the scanner.
    if (!stopReason.isEmpty()) {
        notifier().warning(stopReason);
    }
    return true;
}

QString configuredScanner(const QString& chosen)
{
    // An explicit choice wins over the stored setting; with both empty it raises, so the answer is
    // never empty.
    const QString scanner = chosen.isEmpty() ? setting_keys::kScanner.read() : chosen;
    if (scanner.isEmpty()) {
        throw Error(QStringLiteral("Debe indicar Escaner en la configuracion"));
    }
    return scanner;
}

} // namespace tramidoc
