/*
 * Lists the devices SANE reports and scans pages from one of them into a page list. A Session
 * holds the process-wide lock and starts SANE, and a Device owns the open handle; the device is
 * declared after the session so that it closes before SANE shuts down. A scan first negotiates
 * source, mode, resolution and area, then repeats start, read and convert for each page. Backend
 * failures travel as thrown SANE_Status values, limits as LimitReached and other trouble as Error.
 * escanear turns them into messages, and of the three only a limit met after the first page keeps
 * the pages.
 */
#include "images/scanner.h"

#include "catalogue/configuration_settings.h"
#include "common/error.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "images/binarization.h"
#include "images/image_limits.h"
#include "images/scanner_frame.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <array>
#include <cmath>
#include <csignal>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

namespace tramidoc {

namespace {

// These are requests, not guarantees: the resolution stored with a page is read back from the
// device. The A4 sides are in millimetres.
constexpr double kDpi = 200.0;
constexpr double kA4Width = 210.0;
constexpr double kA4Height = 297.0;
// Upper bound on the text option sizes a backend may state, checked before a buffer is allocated
// from them.
constexpr SANE_Int kMaxText = 64 * 1024;

QString statusText(SANE_Status s)
{
    return QString::fromUtf8(sane_strstatus(s));
}

// SANE is initialised per operation so that each scan sees the current configuration.
//
// SIGPIPE is ignored meanwhile: a backend's reader thread writes into a pipe that a cancel
// closes, and SANE ignores the signal itself only when nothing handles it. A handler run on that
// thread while sane_cancel cancels it asynchronously can leave a lock of the C library or of the
// allocator taken, and the next dlclose (sane_exit) or the program's exit then waits forever.
class Session {
public:
    // The lock comes first, so no other session can change the signal disposition or SANE's state
    // between the steps below. The mutex is not recursive: code running inside a session, the
    // progress callback included, must not open another on the same thread.
    Session() : lock_(mutex())
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &previousSigpipe_);
        status_ = sane_init(nullptr, nullptr);
    }
    ~Session()
    {
        // sane_exit pairs only with a successful sane_init, while the signal handler is restored
        // in both cases.
        if (status_ == SANE_STATUS_GOOD) {
            sane_exit();
        }
        // Every reader thread has been joined by sane_close.
        sigaction(SIGPIPE, &previousSigpipe_, nullptr);
    }
    Q_DISABLE_COPY_MOVE(Session)
    [[nodiscard]] bool ok() const { return status_ == SANE_STATUS_GOOD; }
    [[nodiscard]] SANE_Status status() const { return status_; }

private:
    // SANE and the signal disposition are process-wide: one session at a time, whatever thread
    // lists the devices or scans.
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }

    // Declared first, hence destroyed last: the next session starts only after the destructor body
    // has shut SANE down and restored SIGPIPE.
    std::unique_lock<std::mutex> lock_;
    struct sigaction previousSigpipe_ {};
    SANE_Status status_;
};

// Owns an open SANE handle and wraps its options. The setters answer false, and the readers
// nothing, when an option is absent or of the wrong kind, so callers can try options that many
// scanners lack.
class Device {
public:
    explicit Device(SANE_Handle h) : h_(h) {}
    ~Device()
    {
        // The only cancel of a scan: the pages of a feeder are started one after the other without
        // one in between, and this ends the whole batch before the handle is closed.
        sane_cancel(h_);
        sane_close(h_);
    }
    Q_DISABLE_COPY_MOVE(Device)

    [[nodiscard]] SANE_Handle handle() const { return h_; }

    // Options are looked up by name each time: setting one may reload the others.
    std::optional<std::pair<SANE_Int, const SANE_Option_Descriptor*>> option(const char* name)
    {
        // Option 0 holds the number of options, so the search starts at 1 and ends at the first
        // null descriptor. A match that is inactive or cannot be set counts as absent.
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(h_, i);
            if (d == nullptr) {
                return std::nullopt;
            }
            if (d->name != nullptr && std::strcmp(d->name, name) == 0) {
                if (!SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap)) {
                    return std::nullopt;
                }
                return std::make_pair(i, d);
            }
        }
    }

    // The texts are copied, so the list stays valid when a later set makes the backend reload its
    // options. It is empty unless the option offers a fixed list of strings.
    QStringList textValues(const char* name)
    {
        QStringList values;
        const auto o = option(name);
        if (o && o->second->type == SANE_TYPE_STRING &&
            o->second->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
            for (const SANE_String_Const* v = o->second->constraint.string_list; *v != nullptr;
                 ++v) {
                values << QString::fromUtf8(*v);
            }
        }
        return values;
    }

    bool setText(const char* name, const QString& value)
    {
        const auto o = option(name);
        if (!o || o->second->type != SANE_TYPE_STRING || o->second->size > kMaxText) {
            return false;
        }
        QByteArray buffer = value.toUtf8();
        // SANE expects a buffer of the option's full size, not just the length of the text. With a
        // size of 32, "ADF" becomes 3 bytes followed by 29 zeros; a longer text still keeps its
        // terminator.
        buffer.resize(std::max<qsizetype>(buffer.size() + 1, o->second->size), '\0');
        return sane_control_option(h_, o->first, SANE_ACTION_SET_VALUE, buffer.data(), nullptr) ==
               SANE_STATUS_GOOD;
    }

    // A number within what the option allows (nearest listed value, or clamped to its range).
    // `unit`: the unit the value is in; an option in another unit is left alone.
    bool setNumber(const char* name, double value, std::optional<SANE_Unit> unit = std::nullopt)
    {
        const auto o = option(name);
        if (!o || (o->second->type != SANE_TYPE_INT && o->second->type != SANE_TYPE_FIXED) ||
            o->second->size != static_cast<SANE_Int>(sizeof(SANE_Word)) ||
            (unit && o->second->unit != *unit)) {
            return false;
        }
        const SANE_Option_Descriptor* d = o->second;
        const bool fixed = d->type == SANE_TYPE_FIXED;
        // Fixed-point options hold 16 fraction bits, so 200.0 becomes 13107200; integer options
        // are rounded. Range limits use the option's own encoding, which is why the clamp below
        // works on words.
        auto toWord = [fixed](double v) {
            return fixed ? SANE_FIX(v) : static_cast<SANE_Word>(std::lround(v));
        };
        auto fromWord = [fixed](SANE_Word w) {
            return fixed ? SANE_UNFIX(w) : static_cast<double>(w);
        };
        SANE_Word word = toWord(value);
        if (d->constraint_type == SANE_CONSTRAINT_RANGE) {
            word = std::clamp(word, d->constraint.range->min, d->constraint.range->max);
        } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
            // The first word is the count and the values follow it. Asked for 200 with {3, 150,
            // 300, 600}, the distances are 50, 100 and 400, so 150 is chosen; on a tie the earlier
            // entry wins.
            const SANE_Word* list = d->constraint.word_list;
            double best = -1;
            for (SANE_Word i = 1; i <= list[0]; ++i) {
                const double distance = std::abs(fromWord(list[i]) - value);
                if (best < 0 || distance < best) {
                    best = distance;
                    word = list[i];
                }
            }
        }
        return sane_control_option(h_, o->first, SANE_ACTION_SET_VALUE, &word, nullptr) ==
               SANE_STATUS_GOOD;
    }

    // Searches by itself instead of through option(), because a value that can be read but not
    // set, such as a fixed resolution, still matters here. A match of another type or size is
    // passed over and the search goes on.
    std::optional<double> readNumber(const char* name)
    {
        for (SANE_Int i = 1;; ++i) {
            const SANE_Option_Descriptor* d = sane_get_option_descriptor(h_, i);
            if (d == nullptr) {
                return std::nullopt;
            }
            if (d->name == nullptr || std::strcmp(d->name, name) != 0 ||
                !SANE_OPTION_IS_ACTIVE(d->cap) ||
                (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) ||
                d->size != static_cast<SANE_Int>(sizeof(SANE_Word))) {
                continue;
            }
            SANE_Word w = 0;
            if (sane_control_option(h_, i, SANE_ACTION_GET_VALUE, &w, nullptr) !=
                SANE_STATUS_GOOD) {
                return std::nullopt;
            }
            return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : static_cast<double>(w);
        }
    }

    std::optional<QString> readText(const char* name)
    {
        const auto o = option(name);
        // The backend writes `size` bytes: a size it cannot mean is not taken as a buffer size.
        if (!o || o->second->type != SANE_TYPE_STRING || o->second->size <= 0 ||
            o->second->size > kMaxText) {
            return std::nullopt;
        }
        // The extra zero byte ends the text even when the backend fills all `size` bytes without a
        // terminator.
        QByteArray buffer(o->second->size + 1, '\0');
        if (sane_control_option(h_, o->first, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) !=
            SANE_STATUS_GOOD) {
            return std::nullopt;
        }
        return QString::fromUtf8(buffer.constData());
    }

private:
    SANE_Handle h_;
};

// The feeder when the scanner has one; answers whether it is selected.
bool chooseFeeder(Device& d)
{
    for (const QString& source : d.textValues(SANE_NAME_SCAN_SOURCE)) {
        const QString f = source.toLower();
        if (f.contains(QStringLiteral("adf")) || f.contains(QStringLiteral("feeder"))) {
            // Reading the source back guards against a backend that accepts the value but keeps
            // another. The answer decides whether escanear asks for further pages, and a flatbed
            // taken for a feeder would scan the same sheet again and again. Only the first
            // matching source is tried.
            return d.setText(SANE_NAME_SCAN_SOURCE, source) &&
                   d.readText(SANE_NAME_SCAN_SOURCE) == source;
        }
    }
    return false;
}

void askBlackAndWhite(Device& d)
{
    // Modes are compared without case but set in the scanner's own spelling. Line art is
    // preferred, then gray with a bit depth of 1; with neither, the mode stays as it is and
    // escanear thresholds what arrives.
    const QStringList modes = d.textValues(SANE_NAME_SCAN_MODE);
    const QString lineart = QStringLiteral(SANE_VALUE_SCAN_MODE_LINEART);
    const QString gray = QStringLiteral(SANE_VALUE_SCAN_MODE_GRAY);
    if (modes.contains(lineart, Qt::CaseInsensitive)) {
        for (const QString& m : modes) {
            if (m.compare(lineart, Qt::CaseInsensitive) == 0) {
                d.setText(SANE_NAME_SCAN_MODE, m);
            }
        }
        return;
    }
    for (const QString& m : modes) {
        if (m.compare(gray, Qt::CaseInsensitive) == 0) {
            d.setText(SANE_NAME_SCAN_MODE, m);
            d.setNumber(SANE_NAME_BIT_DEPTH, 1);
            return;
        }
    }
}

// A limit of the document (its pixel budget) that the next page would pass: the scan stops there.
struct LimitReached {
    QString reason;
};

// One page: every frame until the last, read to the end. Charged to the budget as soon as its
// size is known, before its data is read when the scanner tells the length beforehand.
QImage readPage(Device& d, PixelBudget& budget, const QString& scannerName, int number)
{
    std::vector<QByteArray> planes;
    // Bit 0 stands for red, 1 for green and 2 for blue, so a page lacking green ends as 0b101 and
    // is refused below.
    int received = 0; // one bit per colour frame
    SANE_Parameters p{};
    QByteArray data;
    bool loaded = false;
    auto loadPages = [&](qint64 width, qint64 height) {
        try {
            budget.charge(width, height, scannerName, number);
        } catch (const Error& e) {
            throw LimitReached{e.message()};
        }
        loaded = true;
    };
    for (bool first = true;; first = false) {
        if (!first) {
            const SANE_Status s = sane_start(d.handle());
            if (s != SANE_STATUS_GOOD) {
                throw s;
            }
        }
        // Asked again for each frame, after its start, because the format and the last-frame flag
        // belong to the frame. The values of the last frame are the ones used to build the raster.
        if (const SANE_Status s = sane_get_parameters(d.handle(), &p); s != SANE_STATUS_GOOD) {
            throw s;
        }
        // SANE gives a negative line count when the length is not known in advance; the page is
        // then charged from the finished raster. `loaded` keeps a page of several frames from
        // being charged more than once.
        if (!loaded && p.lines > 0) {
            loadPages(p.pixels_per_line, p.lines);
        }
        data.clear();
        std::array<SANE_Byte, std::size_t{64} * 1024> buffer{};
        for (;;) {
            SANE_Int bytesRead = 0;
            const SANE_Status s = sane_read(d.handle(), buffer.data(),
                                            static_cast<SANE_Int>(buffer.size()), &bytesRead);
            if (s == SANE_STATUS_EOF) {
                break;
            }
            if (s != SANE_STATUS_GOOD) {
                throw s;
            }
            // The count comes from the backend, so it is checked before that many bytes are taken
            // from the buffer.
            if (bytesRead < 0 || static_cast<std::size_t>(bytesRead) > buffer.size()) {
                throw Error(QStringLiteral("el escáner informó más datos de los que entregó"));
            }
            data.append(reinterpret_cast<const char*>(buffer.data()), bytesRead);
            // Checked after every block, since a scanner that does not state its length could go
            // on sending. The limit is passed by at most one buffer of 64 KiB.
            if (data.size() > kMaxRasterBytes) {
                throw Error(QStringLiteral("imagen demasiado grande"));
            }
        }
        if (p.format == SANE_FRAME_RED || p.format == SANE_FRAME_GREEN ||
            p.format == SANE_FRAME_BLUE) {
            const int color = p.format - SANE_FRAME_RED;
            planes.resize(3);
            planes[static_cast<std::size_t>(color)] = data;
            received |= 1 << color;
        }
        if (p.last_frame) {
            break;
        }
    }
    if (!planes.empty() && received != 0b111) {
        throw Error(QStringLiteral("el escáner entregó una imagen en color incompleta"));
    }
    QImage raster = rasterFromFrames(p, data, planes);
    if (!loaded) {
        loadPages(raster.width(), raster.height());
    }
    return raster;
}

} // namespace

QStringList cargo_combo_escaners()
{
    QStringList names;
    Session session;
    if (!session.ok()) {
        return names;
    }
    const SANE_Device** list = nullptr;
    // SANE_FALSE includes network devices as well as local ones. SANE owns the list, so the names
    // are copied while the session is open; a failure gives the same empty list as finding no
    // scanner.
    if (sane_get_devices(&list, SANE_FALSE) != SANE_STATUS_GOOD || list == nullptr) {
        return names;
    }
    for (const SANE_Device** d = list; *d != nullptr; ++d) {
        names << QString::fromUtf8((*d)->name);
    }
    return names;
}

bool escanear(const QString& Escaner, TPaginasImagen& pages, const TPaginasImagen& document,
              const ScanProgress& progress)
{
    pages.clear();
    const QString prefix =
        QStringLiteral("No se pudo escanear con \"") + Escaner + QStringLiteral("\": ");
    // The page limit covers both lists: what the document already holds reduces what this scan may
    // add.
    const int maximum = kMaxPages - document.count();
    if (maximum <= 0) {
        mensaje_error(prefix + QStringLiteral("el documento ya tiene el máximo de ") +
                      formats::integer(kMaxPages) + QStringLiteral(" páginas"));
        return false;
    }
    PixelBudget budget;
    try {
        // Existing pages are charged first, so the new ones get only what is left of the budget.
        budget.charge(document, {});
    } catch (const Error& e) {
        mensaje_error(prefix + e.message());
        return false;
    }
    Session session;
    if (!session.ok()) {
        mensaje_error(prefix + statusText(session.status()));
        return false;
    }
    SANE_Handle h = nullptr;
    if (const SANE_Status s = sane_open(Escaner.toUtf8().constData(), &h); s != SANE_STATUS_GOOD) {
        mensaje_error(prefix + statusText(s));
        return false;
    }
    Device d(h);
    const bool feeder = chooseFeeder(d);
    askBlackAndWhite(d);
    // Some scanners take one resolution, others one per axis.
    d.setNumber(SANE_NAME_SCAN_RESOLUTION, kDpi, SANE_UNIT_DPI);
    d.setNumber(SANE_NAME_SCAN_X_RESOLUTION, kDpi, SANE_UNIT_DPI);
    d.setNumber(SANE_NAME_SCAN_Y_RESOLUTION, kDpi, SANE_UNIT_DPI);
    d.setNumber(SANE_NAME_SCAN_TL_X, 0, SANE_UNIT_MM);
    d.setNumber(SANE_NAME_SCAN_TL_Y, 0, SANE_UNIT_MM);
    d.setNumber(SANE_NAME_SCAN_BR_X, kA4Width, SANE_UNIT_MM);
    d.setNumber(SANE_NAME_SCAN_BR_Y, kA4Height, SANE_UNIT_MM);

    QString stopReason; // why the scan stopped before the feeder was empty
    try {
        // Read after all the settings, to record what the scanner really uses. An axis without a
        // resolution of its own takes the common one, or 0 when that is missing too, and
        // checkedResolution receives the result.
        const double common = d.readNumber(SANE_NAME_SCAN_RESOLUTION).value_or(0);
        const int dpiX =
            checkedResolution(d.readNumber(SANE_NAME_SCAN_X_RESOLUTION).value_or(common), Escaner);
        const int dpiY =
            checkedResolution(d.readNumber(SANE_NAME_SCAN_Y_RESOLUTION).value_or(common), Escaner);
        for (;;) {
            if (pages.count() >= maximum) {
                stopReason = QStringLiteral("El escaneo se detuvo al llegar al máximo de ") +
                             formats::integer(kMaxPages) +
                             QStringLiteral(" páginas por documento; las hojas que queden en el "
                                            "alimentador no se escanearon");
                break;
            }
            const SANE_Status s = sane_start(h);
            // An empty feeder is the normal end once a page is in; before that it is thrown and
            // reported as a failure.
            if (s == SANE_STATUS_NO_DOCS && !pages.empty()) {
                break; // the feeder is empty: every page is in
            }
            if (s != SANE_STATUS_GOOD) {
                throw s;
            }
            QImage raster;
            try {
                // Pages are numbered within the whole document: with 3 held and 2 scanned, the
                // next is 6.
                raster = readPage(d, budget, Escaner, document.count() + pages.count() + 1);
            } catch (const LimitReached& limit) {
                // With nothing scanned there is nothing to keep, so the limit becomes an ordinary
                // failure handled by the outer catch.
                if (pages.empty()) {
                    throw Error(limit.reason);
                }
                stopReason = QStringLiteral("El escaneo se detuvo: ") + limit.reason;
                break;
            }
            TPaginaImagen& page = pages.add();
            page.Img = normalizeRaster(std::move(raster));
            // Whatever mode the scanner used, the stored page is bilevel, which the parameters
            // below rely on.
            if (page.Img.format() != QImage::Format_Mono) {
                page.Img = binarization::toBlackAndWhite(page.Img, dpiX);
            }
            page.Params.DpiX = dpiX;
            page.Params.DpiY = dpiY;
            page.Params.BitsPerSample = 1;
            page.Params.SamplesPerPixel = 1;
            page.Params.Compression = compression::kNone;
            if (progress) {
                progress(pages.count());
            }
            if (!feeder) {
                break;
            }
        }
    } catch (SANE_Status s) {
        // Pages already scanned are dropped too, so a failure never leaves a partial batch.
        pages.clear();
        mensaje_error(s == SANE_STATUS_CANCELLED ? QStringLiteral("Escaneo cancelado")
                      : s == SANE_STATUS_NO_DOCS
                          ? prefix + QStringLiteral("no hay documentos en el alimentador")
                          : prefix + statusText(s));
        return false;
    } catch (const Error& e) {
        pages.clear();
        mensaje_error(prefix + e.message());
        return false;
    }
    if (!stopReason.isEmpty()) {
        notifier().warning(stopReason);
    }
    return true;
}

QString configuredScanner(const QString& chosen)
{
    const QString scanner = chosen.isEmpty() ? setting_keys::kScanner.read() : chosen;
    if (scanner.isEmpty()) {
        throw Error(QStringLiteral("Debe indicar Escaner en la configuracion"));
    }
    return scanner;
}

} // namespace tramidoc
