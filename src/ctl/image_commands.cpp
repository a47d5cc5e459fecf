#include "capture/scanner.h"
#include "catalogue/configuration_settings.h"
#include "cleanup/page_orientation.h"
#include "cleanup/proposed_removal.h"
#include "common/error.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "common/progress.h"
#include "ctl/command_registry.h"
#include "ctl/ctl_arguments.h"
#include "ctl/local_file.h"
#include "ctl/session_access.h"
#include "document/document_rules.h"
#include "document/document_save.h"
#include "imagestore/image_store.h"
#include "reading/new_document_reading.h"

#include <QTextStream>

#include <algorithm>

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

// The name of a type in the editor's list, that of the channel in use; empty when not listed.
QString listedTypeName(ProgramSession& session, int tipo)
{
    const std::vector<CodedName> types =
        session.references().scanTypes.codedNames(session.catalogue().configuration.viaRade());
    const auto found = std::find_if(types.begin(), types.end(), [tipo](const CodedName& type) {
        return type.codigo.toInt() == tipo;
    });
    return found == types.end() ? QString() : found->nombre;
}

// The proposals for the fields not given, told on standard error (standard output gives the
// new id alone, for scripts); a proposed type the channel does not list is none.
void takeProposals(ProgramSession& session, const Arguments& args,
                   const ReadingProposals& proposals, DocumentEntry& entry)
{
    QTextStream told(stderr);
    if (!args.value(QStringLiteral("tipo")) && proposals.tipo) {
        const QString name = listedTypeName(session, *proposals.tipo);
        if (!name.isEmpty()) {
            entry.tipo = *proposals.tipo;
            told << "Propuesto --tipo " << entry.tipo << " (" << name << ")\n";
            if (const auto fixed = fixedNumber(name, session.catalogue().configuration)) {
                if (!args.value(QStringLiteral("numero"))) {
                    entry.numero = *fixed;
                }
            }
        }
    }
    if (!args.value(QStringLiteral("numero")) && entry.numero.isEmpty() && proposals.numero) {
        entry.numero = *proposals.numero;
        told << "Propuesto --numero " << entry.numero << '\n';
    }
    if (!args.value(QStringLiteral("fecha")) && proposals.fecha) {
        entry.fecha = formats::shortDate(*proposals.fecha);
        told << "Propuesto --fecha " << entry.fecha << '\n';
    }
    if (!args.value(QStringLiteral("pais")) && proposals.pais) {
        const QString name = session.references().countries.doy_nombre(*proposals.pais);
        if (!name.trimmed().isEmpty()) {
            entry.pais = *proposals.pais;
            told << "Propuesto --pais " << entry.pais << " (" << name << ")\n";
        }
    }
}

DocumentEntry entryFrom(ProgramSession& session, const Arguments& args)
{
    DocumentEntry entry;
    entry.tipo = args.integer(QStringLiteral("tipo")).value_or(0);
    // A number the type fixes needs no --numero, as the editor fills it in.
    const std::optional<QString> fixed =
        fixedNumber(listedTypeName(session, entry.tipo), session.catalogue().configuration);
    entry.numero = args.value(QStringLiteral("numero"), fixed.value_or(QString()));
    entry.fecha = args.value(QStringLiteral("fecha"), QString());
    entry.pais = args.integer(QStringLiteral("pais")).value_or(0);
    entry.declarante = args.integer(QStringLiteral("declarante")).value_or(0);
    entry.observaciones = args.value(QStringLiteral("obs"), QString());
    return entry;
}

// Refuses a type the editor would not offer before a long read or a scan is spent on it.
void requireListedType(ProgramSession& session, const Arguments& args)
{
    const int tipo = args.integer(QStringLiteral("tipo")).value_or(0);
    if (tipo == 0) {
        throw Error(QStringLiteral("Debe seleccionar tipo de Documento"));
    }
    if (listedTypeName(session, tipo).isEmpty()) {
        throw Error(QStringLiteral("No existe el tipo de documento %1 (tramidocctl types muestra "
                                   "los tipos)")
                        .arg(formats::integer(tipo)));
    }
}

// The pages the import rules turned upright, named on standard error as the blank ones are.
void tellTurnedPages(const TImagen& record)
{
    QTextStream err(stderr);
    int number = 0;
    for (const TPaginaImagen& page : record.Paginas) {
        ++number;
        if (page.orientation == PageOrientation::Turned) {
            err << "Página " << number << " girada " << turnText(page.clockwiseTurns)
                << " para ponerla al derecho\n";
        }
    }
}

// The pages the import rules found blank: removed and named on standard error (standard output
// carries only the new id), or kept with --conservar-blancas, as the editor's save would do.
void settleBlankPages(TImagen& record, const Arguments& args)
{
    if (args.flag(QStringLiteral("conservar-blancas"))) {
        for (TPaginaImagen& page : record.Paginas) {
            takeBack(page);
        }
        return;
    }
    QTextStream err(stderr);
    for (const int number : removeProposedPages(record.Paginas)) {
        err << "Pagina " << number << " en blanco: quitada (--conservar-blancas la guarda)\n";
    }
}

// The editor's save of the session's record, fields not given taking `proposals` when
// given; prints the new id.
int save(ProgramSession& session, const Arguments& args,
         const std::optional<ReadingProposals>& proposals = std::nullopt)
{
    const bool duplicates = args.flag(QStringLiteral("duplicado"));
    DocumentEntry entry = entryFrom(session, args);
    if (proposals) {
        takeProposals(session, args, *proposals, entry);
    }
    const SaveCheck saved = saveDocument(
        session.document().document, session.catalogue().configuration, entry,
        [&](int tipo) { return listedTypeName(session, tipo); },
        [&](int pais) { return !session.references().countries.doy_nombre(pais).isEmpty(); },
        [&](const QString& question) {
            if (!duplicates) {
                QTextStream(stderr) << question << " (--duplicado para guardarlo igual)\n";
            }
            return duplicates;
        });
    if (!saved) {
        if (!saved.error().text.isEmpty()) {
            mensaje_error(saved.error().text);
        }
        return 1;
    }
    QTextStream(stdout) << session.document().document.id << '\n';
    return 0;
}

int importFile(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    const QStringList flags{QStringLiteral("duplicado"), QStringLiteral("proponer"),
                            QStringLiteral("conservar-blancas")};
    const Arguments args(arguments, flags);
    args.allowOnly(kEntryOptions + flags);
    if (args.positional().size() != 1) {
        throw Error(QStringLiteral("Uso: import ARCHIVO --tipo N --numero TEXTO --fecha dd/MM/yyyy "
                                   "--pais N"));
    }
    const bool propose = args.flag(QStringLiteral("proponer"));
    const LocalFile file = existingFile(args.positional().first());
    auto session = openSession(switches);
    // A type to be proposed is checked by the save, after the reading.
    if (!propose || args.value(QStringLiteral("tipo"))) {
        requireListedType(*session, args);
    }
    TImagen& record = session->document().document;
    record.inicializo();
    record.es_alta = true;
    record.setProgressBar(std::make_unique<TerminalProgress>());
    const bool read = file.reachableByText()
                          ? record.cargar_de_archivo(file.shown)
                          : record.cargar_de_contenido(readWhole(file), file.shown);
    record.setProgressBar(nullptr);
    if (!read) {
        return 1; // the reader has said why
    }
    tellTurnedPages(record);
    settleBlankPages(record, args);
    if (propose) {
        return save(*session, args, readNewDocument(record));
    }
    return save(*session, args);
}

int scan(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    const Arguments args(arguments,
                         {QStringLiteral("duplicado"), QStringLiteral("conservar-blancas")});
    args.allowOnly(kEntryOptions + QStringList{QStringLiteral("duplicado"),
                                               QStringLiteral("escaner"),
                                               QStringLiteral("conservar-blancas")});
    const QString scanner =
        configuredScanner(args.value(QStringLiteral("escaner")).value_or(QString()));
    auto session = openSession(switches);
    requireListedType(*session, args);
    TImagen& record = session->document().document;
    record.inicializo();
    record.es_alta = true;
    if (!record.escanear(scanner)) {
        return 1;
    }
    settleBlankPages(record, args);
    return save(*session, args);
}

int exportFile(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    const Arguments args(arguments);
    args.allowOnly({});
    if (args.positional().size() != 2) {
        throw Error(QStringLiteral("Uso: export ID ARCHIVO.tif"));
    }
    const qint64 id = imageId(args.positional().at(0));
    const QString file = args.positional().at(1);
    auto session = openSession(switches);
    if (!session->document().document.cargar_de_base(id)) {
        mensaje_error(QStringLiteral("No se pudo obtener imagen del servidor. Imagen=") +
                      formats::integer(id));
        return 1;
    }
    if (!session->document().document.salvar_archivo(file)) {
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
    const qint64 id = imageId(args.positional().first());
    auto session = openSession(switches);
    session->document().document.eliminar(id);
    return 0;
}

const CommandRegistrar importCommand{{
    QStringLiteral("import"),
    QStringLiteral(
        "import ARCHIVO --tipo N --numero TEXTO --fecha dd/MM/yyyy --pais N "
        "[--declarante N] [--obs TEXTO] [--duplicado] [--proponer] [--conservar-blancas]"),
    QStringLiteral("lee un archivo TIFF, JPEG, BMP, GIF o PDF como documento nuevo con las reglas "
                   "de importación, lo revisa y lo guarda como el editor; muestra el id nuevo y "
                   "nombra las páginas en blanco que quita (--conservar-blancas las guarda). "
                   "Con --proponer lee el texto de sus páginas, lo guarda con el documento y los "
                   "datos no indicados toman lo que propone la lectura"),
    importFile,
}};

const CommandRegistrar scanCommand{{
    QStringLiteral("scan"),
    QStringLiteral("scan --tipo N --numero TEXTO --fecha dd/MM/yyyy --pais N [--escaner NOMBRE] "
                   "[--declarante N] [--obs TEXTO] [--duplicado] [--conservar-blancas]"),
    QStringLiteral("escanea todas las páginas del escáner configurado (o del indicado) como "
                   "documento nuevo y lo guarda; muestra el id nuevo; nombra las páginas en "
                   "blanco que quita (--conservar-blancas las guarda)"),
    scan,
}};

const CommandRegistrar exportCommand{{
    QStringLiteral("export"),
    QStringLiteral("export ID ARCHIVO.tif"),
    QStringLiteral("escribe las páginas de un documento en un archivo TIFF"),
    exportFile,
}};

const CommandRegistrar deleteCommand{{
    QStringLiteral("delete"),
    QStringLiteral("delete ID"),
    QStringLiteral("borra un documento del catálogo y su imagen del almacén de imágenes"),
    deleteDocument,
}};

} // namespace

} // namespace tramidoc::ctl
