#include "intake/file_import.h"

#include "catalogue/configuration_settings.h"
#include "catalogue/imported_files.h"
#include "cleanup/page_orientation.h"
#include "cleanup/proposed_removal.h"
#include "common/clock.h"
#include "common/error.h"
#include "common/file_names.h"
#include "common/notifier.h"
#include "common/refusal.h"
#include "document/document_record.h"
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

struct ReadFile {
    QByteArray content;
    QDateTime modified;
};

QString notRead(const QString& why)
{
    return QStringLiteral("No se pudo leer el archivo: ") + why;
}

// The whole file, never through a link nor from anything but a regular file. What would fail
// whenever it is tried (no regular file, no permission) is refused; what may pass later (a share
// that went away mid-read) raises Error.
Refusable<ReadFile> readClaimed(const QString& path)
{
    const int fd =
        ::open(fileNameBytes(path).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP) {
            return refuse(QStringLiteral("Es un enlace simbólico"));
        }
        const bool forbidden = errno == EACCES || errno == EPERM;
        const QString why = notRead(QString::fromLocal8Bit(std::strerror(errno)));
        if (forbidden) {
            return refuse(why);
        }
        throw Error(why);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return refuse(QStringLiteral("No es un archivo común"));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Error(notRead(file.errorString()));
    }
    ReadFile read;
    read.content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw Error(notRead(file.errorString()));
    }
    read.modified = QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec);
    return read;
}

// The file's pages as a new document in `record`; refused with what the readers told, or with
// what they raised (memory above all): taken again, the file would fail again.
Refusable<> readDocument(TImagen& record, const QByteArray& content, const QString& name)
{
    CollectedMessages told;
    {
        const CollectingScope collecting(told);
        try {
            if (record.cargar_de_contenido(content, name)) {
                return {};
            }
        } catch (const std::exception& e) {
            record.inicializo();
            return refuse(QString::fromUtf8(e.what()));
        }
    }
    const QStringList texts = told.texts();
    return refuse(texts.isEmpty() ? QStringLiteral("El archivo no tiene ninguna página")
                                  : texts.join(QLatin1Char('\n')));
}

FileImport refused(const Refusal& refusal)
{
    return {FileImport::Outcome::Refused, 0, refusal.text, {}};
}

FileImport retry(const QString& reason)
{
    return {FileImport::Outcome::Retry, 0, reason, {}};
}

FileImport duplicate(qint64 id)
{
    return {FileImport::Outcome::Duplicate, id, {}, {}};
}

} // namespace

FileImport importClaimedFile(ProgramSession& session, const QString& path, const QString& name,
                             std::optional<KeptImport>& kept)
{
    Refusable<ReadFile> file;
    try {
        file = readClaimed(path);
    } catch (const Error& e) {
        // A share that went away mid-read: the file is not at fault.
        return retry(e.message());
    }
    if (!file) {
        return refused(file.error());
    }
    const QString digest = contentDigest(file->content);
    ImportedFiles digests(session.catalogue().connection);
    try {
        if (const std::optional<qint64> id = digests.document(digest)) {
            return duplicate(*id);
        }
    } catch (const std::exception& e) {
        return retry(QString::fromUtf8(e.what()));
    }

    const __config& config = session.catalogue().configuration;
    TImagen& record = session.document().document;
    record.inicializo();
    record.es_alta = true;
    QList<int> blankPages;
    QList<std::pair<int, int>> turnedPages;
    ReadingProposals proposals;
    const bool pagesRead = !kept || kept->digest != digest;
    if (!pagesRead) {
        record.Paginas = std::move(kept->pages);
        record.texto = kept->text;
        blankPages = kept->blankPages;
        turnedPages = kept->turnedPages;
        proposals = kept->proposals;
    } else {
        if (const Refusable<> read = readDocument(record, file->content, name); !read) {
            FileImport refusal = refused(read.error());
            refusal.pagesRead = true;
            return refusal;
        }
        for (int i = 0; i < record.Paginas.count(); ++i) {
            if (const TPaginaImagen& page = record.Paginas.get_item(i);
                page.orientation == PageOrientation::Turned) {
                turnedPages.append({i + 1, page.clockwiseTurns});
            }
        }
        // The person is not there to take a blank page back: the file kept in procesados/ is.
        blankPages = removeProposedPages(record.Paginas);
        if (ConfigurationSettings::read().noLeer == 0) {
            proposals = readNewDocument(record);
        }
    }
    kept.reset();
    const DocumentEntry entry = intakeEntry(session, name, file->modified, proposals);
    const auto typeName = [&](int tipo) {
        return session.references().scanTypes.doy_nombre(tipo, config.viaRade());
    };
    const auto knownCountry = [&](int pais) {
        return !session.references().countries.doy_nombre(pais).trimmed().isEmpty();
    };
    if (const SaveCheck check =
            checkDocument(record, config, entry, typeName, knownCountry, {}, intakeChecks());
        !check) {
        FileImport refusal = refused(Refusal{check.error().text});
        refusal.pagesRead = pagesRead;
        return refusal;
    }
    copyEntry(record, entry);
    // Nobody looked at what the reading proposed.
    record.porRevisar = true;
    // Taken before the save, which may change the pages it stores.
    KeptImport reading{digest, record.Paginas, record.texto, blankPages, turnedPages, proposals};
    try {
        record.salvar([&](qint64 id) { digests.record(digest, id, name, Clock::now()); });
    } catch (const std::exception& e) {
        const QString reason = QString::fromUtf8(e.what());
        // Another watcher imported the same content meanwhile: its record refused this one.
        try {
            if (const std::optional<qint64> id = digests.document(digest)) {
                return duplicate(*id);
            }
        } catch (const std::exception&) {
            // The save's failure is the one to tell.
        }
        record.inicializo();
        kept = std::move(reading);
        FileImport again = retry(reason);
        again.pagesRead = pagesRead;
        return again;
    }
    FileImport imported{FileImport::Outcome::Imported,
                        record.id,
                        {},
                        blankPages,
                        turnedPages,
                        record.fecha,
                        pagesRead};
    record.inicializo(); // the pages are not kept between files
    return imported;
}

} // namespace tramidoc
