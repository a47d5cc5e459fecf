/*
 * Prints the catalogue's folder tree and its image rows to standard output for the folders, list
 * and search commands. Each one takes the start switches out first, checks its own options next
 * and opens a session last, so a mistyped option fails before a connection is tried. Both list and
 * search end in eachImageOfFolder, which hands the rows one at a time to an ImageListOutput;
 * search runs its query first and then lists the search folder.
 */
#include "catalogue/folder_contents.h"
#include "catalogue/system_folders.h"
#include "common/error.h"
#include "common/formats.h"
#include "common/notifier.h"
#include "ctl/catalogue_access.h"
#include "ctl/command_registry.h"
#include "ctl/ctl_arguments.h"
#include "ctl/image_list_output.h"
#include "ctl/standard_output.h"

namespace tramidoc::ctl {

namespace {

// An absent option gives a null QDate, which list passes on as it is. Text that is present but
// does not parse to a valid date raises Error, so a typing mistake is not taken for an absent
// option.
QDate dateOption(const Arguments& args, const QString& name)
{
    const auto text = args.value(name);
    if (!text) {
        return {};
    }
    const QDate date = formats::parseShortDate(*text);
    if (!date.isValid()) {
        throw Error(QStringLiteral("--%1 espera una fecha dd/MM/yyyy: %2").arg(name, *text));
    }
    return date;
}

int folders(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    Arguments(arguments).allowOnly({});
    auto session = openCatalogueSession(switches, kCatalogueOnly);
    StandardOutput out;
    for (const FolderTreeRow& row : session->catalogue().folders.arbol()) {
        // Levels count from 1 here: level 1 gets no indent, and level 3 gets 2 * (3 - 1) = 4
        // spaces before the id.
        out.spaces(2 * static_cast<size_t>(row.nivel - 1));
        out.number(row.nodo.id);
        out.character('\t');
        out.text(row.nombre);
        if (row.nodo.sistema) {
            out.text("\t(sistema)");
        }
        out.endLine();
    }
    return 0;
}

int list(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    const Arguments args(arguments);
    args.allowOnly({QStringLiteral("carpeta"), QStringLiteral("desde"), QStringLiteral("numero")});
    const auto folder = args.integer(QStringLiteral("carpeta"));
    if (!folder) {
        throw Error(QStringLiteral("Falta --carpeta N"));
    }
    const QDate since = dateOption(args, QStringLiteral("desde"));
    auto session = openCatalogueSession(switches);
    // The lambda keeps a reference into the session, so the session is declared before the output
    // and outlives it.
    TPaises& countries = session->references().countries;
    ImageListOutput output([&countries](int code) { return countries.doy_nombre(code); });
    session->catalogue().folderContents.eachImageOfFolder(
        *folder, since, args.value(QStringLiteral("numero"), QString()),
        [&output](const ImageListEntry& entry) { output.write(entry); });
    return 0;
}

int search(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    const Arguments args(arguments);
    args.allowOnly({QStringLiteral("tipo"), QStringLiteral("numero"), QStringLiteral("pais"),
                    QStringLiteral("texto")});
    auto session = openCatalogueSession(switches);
    // Omitted numbers go in as 0 and omitted texts as empty. A refused search tells its reason and
    // ends with 1 before the listing, so the search folder's rows are not shown as the answer to
    // this query.
    if (const Refusable<> searched = session->catalogue().folderContents.realizar_busqueda(
            args.integer(QStringLiteral("tipo")).value_or(0),
            args.value(QStringLiteral("numero"), QString()),
            args.integer(QStringLiteral("pais")).value_or(0), {},
            args.value(QStringLiteral("texto"), QString()));
        !searched) {
        mensaje_error(searched.error().text);
        return 1;
    }
    TPaises& countries = session->references().countries;
    ImageListOutput output([&countries](int code) { return countries.doy_nombre(code); });
    // This folderId is the overload for a SystemFolder, not the text parser of ctl_arguments.h.
    // Date and number stay empty because the query has already chosen the images.
    session->catalogue().folderContents.eachImageOfFolder(
        folderId(SystemFolder::Busqueda), {}, {},
        [&output](const ImageListEntry& entry) { output.write(entry); });
    return 0;
}

const CommandRegistrar foldersCommand{{
    QStringLiteral("folders"),
    QStringLiteral("folders [/ALIAS=X]"),
    QStringLiteral("muestra el árbol de carpetas, sangrado, con el id de cada carpeta"),
    folders,
}};

const CommandRegistrar listCommand{{
    QStringLiteral("list"),
    QStringLiteral("list --carpeta N [--desde dd/MM/yyyy] [--numero TEXTO]"),
    QStringLiteral("lista las imágenes de una carpeta como la ventana principal: id, número, "
                   "número DNA, fecha, país (separados por tabuladores)"),
    list,
}};

const CommandRegistrar searchCommand{{
    QStringLiteral("search"),
    QStringLiteral("search [--tipo N] [--numero TEXTO] [--pais N] [--texto PALABRAS]"),
    QStringLiteral("busca en el catálogo por tipo, número, país y palabras del texto del documento "
                   "(todas, sin importar acentos ni mayúsculas) y muestra lo que mostraría la "
                   "carpeta 5"),
    search,
}};

} // namespace

} // namespace tramidoc::ctl
