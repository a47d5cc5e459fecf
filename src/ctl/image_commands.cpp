#include "common/error.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "common/progress.h"
#include "common/settings_store.h"
#include "ctl/command_registry.h"
#include "ctl/ctl_arguments.h"
#include "ctl/session_access.h"
#include "images/document_save.h"
#include "images/image_store.h"

#include <QFileInfo>
#include <QTextStream>

namespace tramidoc::ctl {

namespace {

const QStringList kEntryOptions{QStringLiteral("tipo"),       QStringLiteral("numero"),
                                QStringLiteral("fecha"),      QStringLiteral("pais"),
                                QStringLiteral("declarante"), QStringLiteral("obs")};

// Progress of a long read on standard error, one line per tenth.
class TerminalProgress final : public ProgressBar {
public:
    void setValue(int value) override
    {
        if (value / 10 != last_ / 10) {
            QTextStream(stderr) << value << "%\n";
        }
        last_ = value;
    }

private:
    int last_ = 0;
};

DocumentEntry entryFrom(const Arguments& args)
{
    DocumentEntry entry;
    entry.tipo = args.integer(QStringLiteral("tipo")).value_or(0);
    entry.numero = args.value(QStringLiteral("numero"), QString());
    entry.fecha = args.value(QStringLiteral("fecha"), QString());
    entry.pais = args.integer(QStringLiteral("pais")).value_or(0);
    entry.declarante = args.integer(QStringLiteral("declarante")).value_or(0);
    entry.observaciones = args.value(QStringLiteral("obs"), QString());
    return entry;
}

// The editor's save of the session's record; prints the new id.
int save(ProgramSession& session, const Arguments& args)
{
    const bool rade = session.viaRade();
    const bool duplicates = args.flag(QStringLiteral("duplicado"));
    const auto refusal = saveDocument(
        *session.ObjImagen, *session.ObjConfig, entryFrom(args),
        [&](int tipo) {
            return session.ObjTipoDocScan->doy_nombre(tipo, rade) != QLatin1String(" ");
        },
        [&](int pais) { return !session.ObjPaises->doy_nombre(pais).isEmpty(); },
        [&](const QString& question) {
            if (!duplicates) {
                QTextStream(stderr) << question << " (--duplicado para guardarlo igual)\n";
            }
            return duplicates;
        });
    if (refusal) {
        if (!refusal->message.isEmpty()) {
            mensaje_error(refusal->message);
        }
        return 1;
    }
    QTextStream(stdout) << session.ObjImagen->id << '\n';
    return 0;
}

int importFile(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    const Arguments args(arguments, {QStringLiteral("duplicado")});
    args.allowOnly(kEntryOptions + QStringList{QStringLiteral("duplicado")});
    if (args.positional().size() != 1) {
        throw Error(QStringLiteral("Uso: import ARCHIVO --tipo N --numero TEXTO --fecha dd/MM/yyyy "
                                   "--pais N"));
    }
    const QString file = args.positional().first();
    if (!QFileInfo(file).isFile()) {
        throw Error(QStringLiteral("No se encuentra el archivo ") + file);
    }
    auto session = openSession(switches);
    TImagen& imagen = *session->ObjImagen;
    imagen.inicializo();
    imagen.es_alta = true;
    imagen.setProgressBar(std::make_unique<TerminalProgress>());
    const bool read = imagen.cargar_de_archivo(file);
    imagen.setProgressBar(nullptr);
    if (!read) {
        return 1; // the reader has said why
    }
    return save(*session, args);
}

int scan(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    const Arguments args(arguments, {QStringLiteral("duplicado")});
    args.allowOnly(kEntryOptions +
                   QStringList{QStringLiteral("duplicado"), QStringLiteral("scanner")});
    const QString scanner =
        args.value(QStringLiteral("scanner"),
                   leo_ini({}, QStringLiteral("CONFIG"), QStringLiteral("ESCANER")));
    if (scanner.isEmpty()) {
        throw Error(QStringLiteral("Debe indicar Escaner en la configuracion"));
    }
    auto session = openSession(switches);
    TImagen& imagen = *session->ObjImagen;
    imagen.inicializo();
    imagen.es_alta = true;
    if (!imagen.escanear(scanner)) {
        return 1;
    }
    return save(*session, args);
}

qint64 documentId(const QString& text)
{
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok || id <= 0) {
        throw Error(QStringLiteral("Identificador de imagen no válido: ") + text);
    }
    return id;
}

int exportFile(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    const Arguments args(arguments);
    args.allowOnly({});
    if (args.positional().size() != 2) {
        throw Error(QStringLiteral("Uso: export ID ARCHIVO.tif"));
    }
    const qint64 id = documentId(args.positional().at(0));
    const QString file = args.positional().at(1);
    auto session = openSession(switches);
    if (!session->ObjImagen->cargar_de_base(id)) {
        mensaje_error(QStringLiteral("No se pudo obtener imagen del servidor. Imagen=") +
                      formats::integer(id));
        return 1;
    }
    if (!session->ObjImagen->salvar_archivo(file)) {
        throw Error(QStringLiteral("Solo se guarda como TIFF (.tif): ") + file);
    }
    return 0;
}

int deleteDocument(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    const Arguments args(arguments);
    args.allowOnly({});
    if (args.positional().size() != 1) {
        throw Error(QStringLiteral("Uso: delete ID"));
    }
    const qint64 id = documentId(args.positional().first());
    auto session = openSession(switches);
    session->ObjImagen->eliminar(id);
    return 0;
}

const CommandRegistrar importCommand{{
    QStringLiteral("import"),
    QStringLiteral("import FILE --tipo N --numero TEXT --fecha dd/MM/yyyy --pais N "
                   "[--declarante N] [--obs TEXT] [--duplicado]"),
    QStringLiteral("reads a TIFF, JPEG, BMP, GIF or PDF file as a new document with the import "
                   "rules, checks and saves it as the editor does; prints the new id"),
    importFile,
}};

const CommandRegistrar scanCommand{{
    QStringLiteral("scan"),
    QStringLiteral("scan --tipo N --numero TEXT --fecha dd/MM/yyyy --pais N [--scanner NAME] "
                   "[--declarante N] [--obs TEXT] [--duplicado]"),
    QStringLiteral("scans every page of the configured (or named) scanner as a new document and "
                   "saves it; prints the new id"),
    scan,
}};

const CommandRegistrar exportCommand{{
    QStringLiteral("export"),
    QStringLiteral("export ID FILE.tif"),
    QStringLiteral("writes a document's pages to a TIFF file"),
    exportFile,
}};

const CommandRegistrar deleteCommand{{
    QStringLiteral("delete"),
    QStringLiteral("delete ID"),
    QStringLiteral("deletes a document from the catalogue and its image from the store"),
    deleteDocument,
}};

} // namespace

} // namespace tramidoc::ctl
