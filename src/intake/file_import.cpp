#include "intake/file_import.h"

#include "catalogue/configuration_settings.h"
#include "catalogue/imported_files.h"
#include "cleanup/proposed_removal.h"
#include "common/clock.h"
#include "common/error.h"
#include "common/notifier.h"
#include "document/document_save.h"
#include "intake/content_digests.h"
#include "intake/intake_entry.h"
#include "reading/new_document_reading.h"
#include "session/program_session.h"

#include <QDateTime>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

namespace tramidoc {

namespace {

// What the claim holds cannot be read, whenever it is tried (no regular file, no permission):
// it is refused.
class NotAFile : public Error {
public:
    using Error::Error;
};

struct ReadFile {
    QByteArray content;
    QDateTime modified;
};

// The whole file, never through a link nor from anything but a regular file.
ReadFile readClaimed(const QString& path)
{
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP) {
            throw NotAFile(QStringLiteral("Es un enlace simbólico"));
        }
        // Read again later it would fail again.
        if (errno == EACCES || errno == EPERM) {
            throw NotAFile(QStringLiteral("No se pudo leer el archivo: ") +
                           QString::fromLocal8Bit(std::strerror(errno)));
        }
        throw Error(QStringLiteral("No se pudo leer el archivo: ") +
                    QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw NotAFile(QStringLiteral("No es un archivo común"));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Error(QStringLiteral("No se pudo leer el archivo: ") + file.errorString());
    }
    ReadFile read;
    read.content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw Error(QStringLiteral("No se pudo leer el archivo: ") + file.errorString());
    }
    read.modified = QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec);
    return read;
}

FileImport refused(const QString& reason)
{
    return {FileImport::Outcome::Refused, 0, reason, {}};
}

} // namespace

FileImport importClaimedFile(ProgramSession& session, const QString& path, const QString& name)
{
    ReadFile file;
    try {
        file = readClaimed(path);
    } catch (const NotAFile& e) {
        return refused(e.message());
    } catch (const Error& e) {
        // A share that went away mid-read: the file is not at fault.
        return {FileImport::Outcome::Retry, 0, e.message(), {}};
    }
    const QString digest = contentDigest(file.content);
    ImportedFiles digests(session.catalogue().connection);
    try {
        if (const auto id = digests.document(digest)) {
            return {FileImport::Outcome::Duplicate, *id, {}, {}};
        }
    } catch (const std::exception& e) {
        return {FileImport::Outcome::Retry, 0, QString::fromUtf8(e.what()), {}};
    }

    const __config& config = session.catalogue().configuration;
    TImagen& record = session.document().document;
    record.inicializo();
    record.es_alta = true;
    CollectedMessages told;
    bool read = false;
    {
        const CollectingScope collecting(told);
        try {
            read = record.cargar_de_contenido(file.content, name);
        } catch (const std::exception& e) {
            // What the readers do not turn into their own refusal (memory above all) refuses the
            // file all the same: taken again, it would fail again.
            record.inicializo();
            return refused(QString::fromUtf8(e.what()));
        }
    }
    if (!read) {
        const QStringList texts = told.texts();
        return refused(texts.isEmpty() ? QStringLiteral("El archivo no tiene ninguna página")
                                       : texts.join(QLatin1Char('\n')));
    }
    // The person is not there to take a blank page back: the file kept in procesados/ is.
    const QList<int> blankPages = removeProposedPages(record.Paginas);
    ReadingProposals proposals;
    if (ConfigurationSettings::read().noLeer == 0) {
        proposals = readNewDocument(record);
    }
    const DocumentEntry entry = intakeEntry(session, name, file.modified, proposals);
    const auto typeName = [&](int tipo) {
        return session.references().scanTypes.doy_nombre(tipo, config.viaRade());
    };
    const auto knownCountry = [&](int pais) {
        return !session.references().countries.doy_nombre(pais).trimmed().isEmpty();
    };
    if (auto refusal =
            checkDocument(record, config, entry, typeName, knownCountry, {}, intakeChecks())) {
        return refused(refusal->message);
    }
    copyEntry(record, entry);
    try {
        record.salvar([&](qint64 id) { digests.record(digest, id, name, Clock::now()); });
    } catch (const std::exception& e) {
        const QString reason = QString::fromUtf8(e.what());
        // Another watcher imported the same content meanwhile: its record refused this one.
        try {
            if (const auto id = digests.document(digest)) {
                return {FileImport::Outcome::Duplicate, *id, {}, {}};
            }
        } catch (const std::exception&) {
            // The save's failure is the one to tell.
        }
        return {FileImport::Outcome::Retry, 0, reason, {}};
    }
    FileImport imported{FileImport::Outcome::Imported, record.id, {}, blankPages, record.fecha};
    record.inicializo(); // the pages are not kept between files
    return imported;
}

} // namespace tramidoc
