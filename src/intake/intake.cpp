#include "intake/intake.h"

#include "catalogue/configuration.h"
#include "catalogue/configuration_settings.h"
#include "cleanup/page_orientation.h"
#include "common/error.h"
#include "common/file_names.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "data/engine_messages.h"
#include "intake/file_import.h"
#include "session/program_session.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace tramidoc {

namespace {

const QString kLogName = QStringLiteral("entrada.log");

// ", sin las páginas en blanco 2, 5" for the log line of an import that removed them.
QString blankPagesNote(const QList<int>& pages)
{
    if (pages.isEmpty()) {
        return {};
    }
    QStringList numbers;
    for (const int page : pages) {
        numbers.append(formats::integer(page));
    }
    return QStringLiteral(", sin las páginas en blanco ") + numbers.join(QStringLiteral(", "));
}
// ", con las páginas giradas 1 (180°), 3 (90° a la derecha)" for one that turned them upright.
QString turnedPagesNote(const QList<std::pair<int, int>>& pages)
{
    if (pages.isEmpty()) {
        return {};
    }
    QStringList turns;
    for (const auto& [number, clockwiseTurns] : pages) {
        turns.append(formats::integer(number) + QStringLiteral(" (") + turnText(clockwiseTurns) +
                     QLatin1Char(')'));
    }
    return QStringLiteral(", con las páginas giradas ") + turns.join(QStringLiteral(", "));
}

// Well within the time after which another host takes a claim back.
constexpr auto kBeatEvery = std::chrono::seconds(30);

std::optional<FileState> stateOf(const QString& path, mode_t* mode = nullptr)
{
    struct stat info {};
    if (::lstat(fileNameBytes(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    if (mode != nullptr) {
        *mode = info.st_mode;
    }
    return FileState{info.st_size,
                     static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                     info.st_ino};
}

// Appends one line with a single write, so that lines of several watchers never interleave.
void appendLine(const QString& path, const QString& line)
{
    const int fd = ::open(fileNameBytes(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
        return; // the log is a help, never a reason to stop
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    [[maybe_unused]] const ssize_t written = ::write(fd, bytes.constData(), bytes.size());
    ::close(fd);
}

} // namespace

IntakeOptions intakeOptions(const QString& folder)
{
    IntakeOptions options;
    options.folder = folder.isEmpty() ? setting_keys::kIntakeFolder.read() : folder;
    bool ok = false;
    const int settle = qEnvironmentVariableIntValue("TRAMIDOC_ENTRADA_ESPERA_MS", &ok);
    if (ok && settle >= 0) {
        options.settle = std::chrono::milliseconds(settle);
    }
    return options;
}

int intakeInterval()
{
    const int seconds = setting_keys::kIntakeInterval.readInteger();
    return seconds > 0 && seconds <= kMaximumIntakeInterval ? seconds : kDefaultIntakeInterval;
}

Intake::Intake(IntakeOptions options, SessionOpener open)
    : options_(std::move(options)), open_(std::move(open)), folder_(options_.folder),
      claim_(folder_), readiness_(options_.settle)
{
}

Intake::~Intake()
{
    claim_.release();
}

bool Intake::takesName(const QString& name)
{
    static const QStringList endings{QStringLiteral(".tif"), QStringLiteral(".tiff"),
                                     QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                     QStringLiteral(".bmp"), QStringLiteral(".gif"),
                                     QStringLiteral(".pdf")};
    return !name.startsWith(QLatin1Char('.')) &&
           std::any_of(endings.begin(), endings.end(), [&name](const QString& ending) {
               return name.endsWith(ending, Qt::CaseInsensitive);
           });
}

void Intake::log(const QString& text)
{
    // One entry, one line: a reason of several lines, or a name that slipped through, is escaped.
    const QString shown = shownFileName(text);
    const QString line =
        formats::formatMoment(QDateTime::currentDateTime(), QStringLiteral("dd/mm/yyyy hh:nn:ss")) +
        QLatin1Char(' ') + QSysInfo::machineHostName() + QStringLiteral(": ") + shown;
    appendLine(folder_.path() + QLatin1Char('/') + kLogName, line);
    if (options_.log) {
        options_.log(shown);
    }
}

IntakePass Intake::pass()
{
    IntakePass result;
    CollectedMessages told;
    const auto tellCollected = [&] {
        for (const QString& text : told.texts()) {
            log(text);
        }
    };
    {
        // What the start-up and the readers tell would otherwise open a box per look.
        const CollectingScope collecting(told);
        try {
            look(result);
        } catch (const Error&) {
            tellCollected();
            throw;
        } catch (const std::exception& e) {
            // Whatever a layer below raised, the caller (an event handler) hears it as Error.
            tellCollected();
            throw Error(QString::fromLocal8Bit(e.what()));
        } catch (...) {
            tellCollected();
            throw Error(QStringLiteral("Error inesperado en la carpeta de entrada"));
        }
    }
    for (const QString& text : told.texts()) {
        log(text);
    }
    return result;
}

void Intake::look(IntakePass& result)
{
    folder_.prepare();
    try {
        lookWithSession(result);
    } catch (...) {
        // A lost connection (the server restarted, the network dropped) is opened again at the
        // next look, which the caller puts off longer after each failure.
        session_.reset();
        catalogueLost_ = true;
        throw;
    }
}

void Intake::lookWithSession(IntakePass& result)
{
    if (!session_) {
        session_ = open_();
        if (!session_) {
            throw Error(QStringLiteral("La carpeta de entrada no pudo conectar con el catálogo"));
        }
        if (catalogueLost_) {
            catalogueLost_ = false;
            log(QStringLiteral("Conexión con el catálogo restablecida"));
        }
    } else {
        // The import rules may have changed in the configuration dialog since the last look.
        session_->catalogue().configuration.cargar();
    }
    claim_.beat();
    lastBeat_ = std::chrono::steady_clock::now();

    // What this watcher held when a look failed, and what dead watchers left: taken already,
    // so imported without another wait. Taken back after the listing of what was held, so that
    // no file is in both.
    QStringList taken = claim_.held();
    taken += claim_.takeBackAbandoned(options_.abandonAfter);
    for (const QString& claimed : taken) {
        if (leftClaimed_.contains(claimed)) {
            continue;
        }
        const QString name = QFileInfo(claimed).fileName();
        finish(claimed, name, nullptr, result);
    }

    QSet<QString> present;
    QSet<QString> listed;
    for (const QString& name : entriesIn(folder_.path())) {
        if (name == kLogName || !takesName(name)) {
            continue;
        }
        const QString path = folder_.path() + QLatin1Char('/') + name;
        listed.insert(path);
        mode_t mode = 0;
        const std::optional<FileState> state = stateOf(path, &mode);
        if (!state) {
            continue; // gone since the listing
        }
        if (S_ISDIR(mode)) {
            continue; // a folder of its own, such as procesados/
        }
        if (!S_ISREG(mode)) {
            // A link is not followed (one leading out of the folder would import what the folder
            // does not hold), and a FIFO or a device would block the read or never end.
            if (!skipped_.contains(name)) {
                skipped_.insert(name);
                log(QStringLiteral("Omitido: %1: %2")
                        .arg(shownFileName(name), S_ISLNK(mode)
                                                      ? QStringLiteral("es un enlace simbólico")
                                                      : QStringLiteral("no es un archivo común")));
            }
            continue;
        }
        if (const auto left = leftWaiting_.constFind(path); left != leftWaiting_.constEnd()) {
            if (*left == *state) {
                continue;
            }
            leftWaiting_.erase(left); // changed since: tried again
        }
        present.insert(path);
        if (!readiness_.ready(path, *state)) {
            continue;
        }
        const QString claimed = claim_.take(path);
        if (claimed.isEmpty()) {
            continue; // another watcher took it first
        }
        present.remove(path);
        finish(claimed, name, &*state, result);
        // A long run of imports must not look like a dead watcher.
        if (std::chrono::steady_clock::now() - lastBeat_ > kBeatEvery) {
            claim_.beat();
            lastBeat_ = std::chrono::steady_clock::now();
        }
    }
    readiness_.keepOnly(present);
    for (auto it = leftWaiting_.begin(); it != leftWaiting_.end();) {
        it = listed.contains(it.key()) ? std::next(it) : leftWaiting_.erase(it);
    }
    result.settling = result.settling || readiness_.settling();
}

QString Intake::putBack(const QString& claimed, const QString& name)
{
    return moveWithoutReplacing(claimed, folder_.path(), name);
}

void Intake::finish(const QString& claimed, const QString& name, const FileState* settled,
                    IntakePass& result)
{
    const std::optional<FileState> now = stateOf(claimed);
    if (!now) {
        return; // taken back by another watcher that thought this one dead
    }
    if (settled != nullptr) {
        // A writer that opened it again between the last look and the claim.
        if (now->size != settled->size || now->modifiedNs != settled->modifiedNs) {
            putBack(claimed, name);
            result.settling = true;
            return;
        }
    }
    // The record and the document's number take the name as text; the claim keeps its bytes.
    const FileImport done = importClaimedFile(*session_, claimed, readableFileName(name), kept_);
    if (done.pagesRead) {
        ++filesRead_;
    }
    const QString shown = shownFileName(name);
    // The log and the reason files are read by people: an engine's or the system's words become
    // a sentence saying what to do, and stay in the program's own log as they were.
    const QString reason =
        done.reason.isEmpty() ? done.reason : engine_messages::forPerson(done.reason);
    switch (done.outcome) {
    case FileImport::Outcome::Imported:
        result.imported.append(done.id);
        if (done.fecha.isValid() && (!result.oldest.isValid() || done.fecha < result.oldest)) {
            result.oldest = done.fecha;
        }
        log(QStringLiteral("Importado: %1, documento %2").arg(shown, formats::integer(done.id)) +
            turnedPagesNote(done.turnedPages) + blankPagesNote(done.blankPages));
        file(claimed, name, folder_.processed(), std::nullopt);
        break;
    case FileImport::Outcome::Duplicate:
        ++result.duplicates;
        log(QStringLiteral("Duplicado: %1, ya es el documento %2")
                .arg(shown, formats::integer(done.id)));
        file(claimed, name, folder_.processed(), std::nullopt);
        break;
    case FileImport::Outcome::Refused:
        if (file(claimed, name, folder_.rejected(), reason)) {
            ++result.refused;
            log(QStringLiteral("Rechazado: %1: %2").arg(shown, reason));
        }
        break;
    case FileImport::Outcome::Retry:
        putBack(claimed, name);
        result.settling = true;
        log(QStringLiteral("Sin importar por ahora: %1: %2").arg(shown, reason));
        throw Error(reason);
    }
}

bool Intake::file(const QString& claimed, const QString& name, const QString& folder,
                  const std::optional<QString>& reason)
{
    try {
        if (reason) {
            moveWithReason(claimed, folder, name, *reason);
        } else {
            moveWithoutReplacing(claimed, folder, name);
        }
        return true;
    } catch (const Error& e) { // the other files are filed
        QString leftAt = claimed;
        try {
            leftAt = putBack(claimed, name);
        } catch (const Error&) {
            leftClaimed_.insert(claimed);
        }
        if (leftAt != claimed) {
            if (const std::optional<FileState> state = stateOf(leftAt)) {
                leftWaiting_.insert(leftAt, *state);
            }
        }
        log(QStringLiteral("Sin archivar: %1 se queda en %2: %3")
                .arg(shownFileName(name), shownFileName(QFileInfo(leftAt).path()), e.message()));
        return false;
    }
}

} // namespace tramidoc
