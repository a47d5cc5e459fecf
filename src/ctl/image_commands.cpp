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
#include "reading/issuer_learning.h"
#include "reading/kept_readings.h"
#include "reading/new_document_reading.h"
#include "reading/proposals_json.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <algorithm>

namespace tramidoc::ctl {

namespace {

// Import and scan both accept these names and add their own to them. entryFrom reads the same
// names, so a new entry field has to be added in both places.
const QStringList kEntryOptions{QStringLiteral("tipo"),       QStringLiteral("numero"),
                                QStringLiteral("fecha"),      QStringLiteral("pais"),
                                QStringLiteral("declarante"), QStringLiteral("obs")};

// Progress of a long read on standard error, one line per tenth.
class TerminalProgress final : public ProgressBar {
public:
    void setValue(int value) override
    {
        // Integer division picks out the tenth: going from 7 to 12 changes it from 0 to 1 and
        // prints 12%, while 12 to 19 prints nothing. As last_ starts at 0, values below 10 stay
        // silent at the beginning.
        if (value / 10 != last_ / 10) {
            QTextStream(stderr) << value << "%\n";
        }
        // Updated on every call, printed or not, so the comparison is with the previous value and
        // not with the last one shown.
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
// new id alone, for scripts) and taken only when `accept`: nothing is filed that nobody chose. A
// proposed type the channel does not list is none.
void takeProposals(ProgramSession& session, const Arguments& args,
                   const ReadingProposals& proposals, bool accept, DocumentEntry& entry)
{
    QTextStream told(stderr);
    if (!args.value(QStringLiteral("tipo")) && proposals.tipo) {
        const QString name = listedTypeName(session, *proposals.tipo);
        if (!name.isEmpty()) {
            told << "Propuesto --tipo " << *proposals.tipo << " (" << name << ")\n";
            if (accept) {
                entry.tipo = *proposals.tipo;
                if (const auto fixed = fixedNumber(name, session.catalogue().configuration)) {
                    if (!args.value(QStringLiteral("numero"))) {
                        entry.numero = *fixed;
                    }
                }
            }
        }
    }
    if (!args.value(QStringLiteral("numero")) && entry.numero.isEmpty() && proposals.numero) {
        told << "Propuesto --numero " << *proposals.numero << '\n';
        if (accept) {
            entry.numero = *proposals.numero;
        }
    }
    if (!args.value(QStringLiteral("fecha")) && proposals.fecha) {
        told << "Propuesto --fecha " << formats::shortDate(*proposals.fecha) << '\n';
        if (accept) {
            entry.fecha = formats::shortDate(*proposals.fecha);
        }
    }
    if (!args.value(QStringLiteral("pais")) && proposals.pais) {
        const QString name = session.references().countries.doy_nombre(*proposals.pais);
        if (!name.trimmed().isEmpty()) {
            told << "Propuesto --pais " << *proposals.pais << " (" << name << ")\n";
            if (accept) {
                entry.pais = *proposals.pais;
            }
        }
    }
}

// The proposals as --json gives them, with the names of the type and the country.
QJsonObject proposalsOutput(ProgramSession& session, const ReadingProposals& proposals)
{
    QJsonObject json = proposalsJson(proposals);
    if (proposals.tipo) {
        QJsonObject tipo = json.value(QStringLiteral("tipo")).toObject();
        tipo.insert(QStringLiteral("nombre"), listedTypeName(session, *proposals.tipo));
        json.insert(QStringLiteral("tipo"), tipo);
    }
    if (proposals.pais) {
        QJsonObject pais = json.value(QStringLiteral("pais")).toObject();
        pais.insert(QStringLiteral("nombre"),
                    session.references().countries.doy_nombre(*proposals.pais));
        json.insert(QStringLiteral("pais"), pais);
    }
    return json;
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

// The editor's save of the session's record, fields not given taking `proposals` when given
// and --aceptar; prints the new id, or with --json the proposals and the id (null when nothing
// was filed).
int save(ProgramSession& session, const Arguments& args,
         const std::optional<ReadingProposals>& proposals = std::nullopt)
{
    const bool duplicates = args.flag(QStringLiteral("duplicado"));
    const bool json = args.flag(QStringLiteral("json"));
    DocumentEntry entry = entryFrom(session, args);
    if (proposals) {
        takeProposals(session, args, *proposals, args.flag(QStringLiteral("aceptar")), entry);
    }
    const auto printed = [&](std::optional<qint64> id) {
        if (json && proposals) {
            const QJsonObject output{
                {QStringLiteral("propuestas"), proposalsOutput(session, *proposals)},
                {QStringLiteral("id"), id ? QJsonValue(*id) : QJsonValue()}};
            QTextStream(stdout) << QJsonDocument(output).toJson(QJsonDocument::Indented);
        } else if (id) {
            QTextStream(stdout) << *id << '\n';
        }
    };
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
        printed(std::nullopt);
        return 1;
    }
    printed(session.document().document.id);
    return 0;
}

// The proposals of the record's pages, and its text; a reading kept from an earlier import of
// the same content that could not be filed is taken instead of reading again, and dropped once
// the document is filed.
ReadingProposals proposalsOf(TImagen& record, const QByteArray& content, KeptReadings& kept)
{
    const QString languages = ConfigurationSettings::read().idiomasLectura;
    if (const std::optional<KeptReading> earlier = kept.find(content, languages)) {
        QTextStream(stderr) << "Lectura de una importación anterior del mismo archivo\n";
        record.texto = earlier->text;
        record.palabras = earlier->firstPage;
        return earlier->proposals;
    }
    const ReadingProposals proposals = readNewDocument(record);
    kept.keep(content, languages,
              {.text = record.texto, .proposals = proposals, .firstPage = record.palabras});
    return proposals;
}

// The fields the person gave on the command line are right by their word: the issuer's next
// document is looked for where they stand. Learning never fails the import.
void learnGivenFields(const TImagen& record, const Arguments& args)
{
    if (record.palabras.empty()) {
        return;
    }
    SavedValues given;
    if (args.value(QStringLiteral("numero"))) {
        given.numero = record.numero;
    }
    if (args.value(QStringLiteral("fecha"))) {
        given.fecha = record.fecha;
    }
    if (args.value(QStringLiteral("pais"))) {
        given.pais = record.pais;
    }
    try {
        rememberIssuer(record.database(), record.palabras, given);
    } catch (const std::exception& e) {
        QTextStream(stderr) << "No se pudo aprender del emisor: " << e.what() << '\n';
    }
}

int importFile(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    const QStringList flags{QStringLiteral("duplicado"), QStringLiteral("proponer"),
                            QStringLiteral("conservar-blancas"), QStringLiteral("aceptar"),
                            QStringLiteral("json")};
    const Arguments args(arguments, flags);
    args.allowOnly(kEntryOptions + flags);
    if (args.positional().size() != 1) {
        throw Error(QStringLiteral("Uso: import ARCHIVO --tipo N --numero TEXTO --fecha dd/MM/yyyy "
                                   "--pais N"));
    }
    const bool propose = args.flag(QStringLiteral("proponer"));
    if (!propose && (args.flag(QStringLiteral("aceptar")) || args.flag(QStringLiteral("json")))) {
        throw Error(QStringLiteral("--aceptar y --json van con --proponer"));
    }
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
    // The content is the kept reading's key; a file reached by name is read by the record itself.
    const QByteArray content = propose || !file.reachableByText() ? readWhole(file) : QByteArray();
    const bool read = file.reachableByText() ? record.cargar_de_archivo(file.shown)
                                             : record.cargar_de_contenido(content, file.shown);
    record.setProgressBar(nullptr);
    if (!read) {
        return 1; // the reader has said why
    }
    tellTurnedPages(record);
    settleBlankPages(record, args);
    if (propose) {
        KeptReadings kept;
        const int result = save(*session, args, proposalsOf(record, content, kept));
        if (result == 0) {
            kept.forget(content, ConfigurationSettings::read().idiomasLectura);
            learnGivenFields(record, args);
        }
        return result;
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
    // Loading fills the session's record, and salvar_archivo below writes out that same record, so
    // the two calls cannot be swapped.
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
    // The id stays 64 bits wide here, unlike in the filing commands, which narrow it to int.
    const qint64 id = imageId(args.positional().first());
    auto session = openSession(switches);
    session->document().document.eliminar(id);
    return 0;
}

// The images the store holds without a document, one "id<TAB>file" line each; --borrar removes
// them, passing over one that a document took meanwhile.
int orphans(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    const Arguments args(arguments, {QStringLiteral("borrar")});
    args.allowOnly({QStringLiteral("borrar")});
    if (!args.positional().isEmpty()) {
        throw Error(QStringLiteral("Uso: orphans [--borrar]"));
    }
    const bool remove = args.flag(QStringLiteral("borrar"));
    auto session = openSession(switches);
    TImagen& record = session->document().document;
    QTextStream out(stdout);
    int code = 0;
    for (const qint64 id : record.orphanImages()) {
        if (remove) {
            try {
                if (!record.removeOrphanImage(id)) {
                    continue;
                }
            } catch (const Error& e) {
                // The other orphans are still removed.
                mensaje_error(QStringLiteral("No se pudo quitar la imagen ") +
                              nombre_archivo_imagen(id) + QStringLiteral(": ") + e.message());
                code = 1;
                continue;
            }
        }
        out << id << '\t' << nombre_archivo_imagen(id) << '\n';
    }
    return code;
}

const CommandRegistrar importCommand{{
    QStringLiteral("import"),
    QStringLiteral("import ARCHIVO --tipo N --numero TEXTO --fecha dd/MM/yyyy --pais N "
                   "[--declarante N] [--obs TEXTO] [--duplicado] [--proponer [--aceptar] [--json]] "
                   "[--conservar-blancas]"),
    QStringLiteral("lee un archivo TIFF, JPEG, BMP, GIF o PDF como documento nuevo con las reglas "
                   "de importación, lo revisa y lo guarda como el editor; muestra el id nuevo y "
                   "nombra las páginas en blanco que quita (--conservar-blancas las guarda). "
                   "Con --proponer lee el texto de sus páginas, lo guarda con el documento y "
                   "muestra lo que propone la lectura para los datos no indicados; con --aceptar "
                   "los toma. Si falta un dato, la lectura queda guardada para la próxima "
                   "importación del mismo archivo. --json muestra las propuestas con la etiqueta, "
                   "la página y el lugar donde se leyeron"),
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

const CommandRegistrar orphansCommand{{
    QStringLiteral("orphans"),
    QStringLiteral("orphans [--borrar]"),
    QStringLiteral("muestra las imágenes del almacén que no tienen documento en el catálogo (las "
                   "que deja un borrado interrumpido); con --borrar las quita"),
    orphans,
}};

} // namespace

} // namespace tramidoc::ctl
