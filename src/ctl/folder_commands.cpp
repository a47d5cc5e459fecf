/*
 * Changes the person's own folders and the filing of images in them, for the folder, file, move
 * and unfile commands. Each command checks its arguments, opens a session, confirms that the
 * folders and images named exist and may be changed, and only then writes. The checks stand here,
 * ahead of the catalogue calls, and rest on folderRow for the folder and on its system mark for
 * the permission.
 */
#include "catalogue/folder_contents.h"
#include "catalogue/folders.h"
#include "common/error.h"
#include "common/formats.h"
#include "ctl/catalogue_access.h"
#include "ctl/command_registry.h"
#include "ctl/ctl_arguments.h"

#include <QTextStream>

#include <algorithm>

namespace tramidoc::ctl {

namespace {

// The folder-name dialog's edit takes no more.
constexpr qsizetype kNameLimit = 100;

// The folder as the tree shows it; the root is id 0.
FolderTreeRow folderRow(const CatalogueSession& session, int id)
{
    // The root is built by hand with the system mark set, so requireUserFolder refuses it as a
    // place to file images and as a folder to rename or delete.
    if (id == 0) {
        FolderTreeRow root;
        root.nodo = TReg_Nodo{0, true, QString()};
        return root;
    }
    // The whole tree is read for each lookup, and the row is returned as a copy, so it stays valid
    // after the tree is gone.
    const std::vector<FolderTreeRow> tree = session.catalogue().folders.arbol();
    const auto it = std::find_if(tree.begin(), tree.end(),
                                 [id](const FolderTreeRow& row) { return row.nodo.id == id; });
    if (it == tree.end()) {
        throw Error(QStringLiteral("No existe la carpeta ") + formats::integer(id));
    }
    return *it;
}

// The root and the system folders show what the catalogue computes: the person changes only
// their own folders.
void requireUserFolder(const FolderTreeRow& folder, const QString& refusal)
{
    if (folder.nodo.sistema) {
        throw Error(refusal.arg(formats::integer(folder.nodo.id)));
    }
}

// The %1 is filled with the folder's id by requireUserFolder; a text passed to it needs that mark.
const QString kSystemUnchanged = QStringLiteral("La carpeta %1 es del sistema y no se modifica");
const QString kSystemHoldsNoFiling =
    QStringLiteral("La carpeta %1 es del sistema: en ella no se archivan imágenes");

QString checkedName(const QString& name)
{
    // Trimming serves only this test. The limit below counts the blanks that will be stored: 98
    // letters and 3 blanks make 101 and are refused.
    if (name.trimmed().isEmpty()) {
        throw Error(QStringLiteral("Nombre Invalido"));
    }
    if (name.size() > kNameLimit) {
        throw Error(QStringLiteral("El nombre admite a lo sumo 100 caracteres"));
    }
    return name; // stored as typed, blanks included
}

// Raises Error for an id that is well formed but names no image, so that a filing is not written
// for it.
void requireImage(const CatalogueSession& session, qint64 image)
{
    if (!session.catalogue().folderContents.imageExists(image)) {
        throw Error(QStringLiteral("No existe la imagen ") + formats::integer(image));
    }
}

int addFolder(const Arguments& args, const QStringList& switches)
{
    if (args.positional().size() != 1) {
        throw Error(QStringLiteral("Uso: folder add NOMBRE [--padre N]"));
    }
    const QString name = checkedName(args.positional().first());
    // Without --padre the parent is 0, the root.
    const int parent = args.integer(QStringLiteral("padre")).value_or(0);
    auto session = openCatalogueSession(switches);
    // New folders go under the root or under one of the person's own.
    if (parent != 0) {
        requireUserFolder(
            folderRow(*session, parent),
            QStringLiteral("La carpeta %1 es del sistema: no admite carpetas nuevas"));
    }
    QTextStream(stdout) << session->catalogue().folders.agregar_carpeta(parent, name).id << '\n';
    return 0;
}

int renameFolder(const Arguments& args, const QStringList& switches)
{
    if (args.positional().size() != 2) {
        throw Error(QStringLiteral("Uso: folder rename ID NOMBRE"));
    }
    const int id = folderId(args.positional().at(0));
    const QString name = checkedName(args.positional().at(1));
    auto session = openCatalogueSession(switches);
    // folderRow raises Error for an unknown id, so renombrar is called only for an existing folder
    // of the person.
    requireUserFolder(folderRow(*session, id), kSystemUnchanged);
    session->catalogue().folders.renombrar(id, name);
    return 0;
}

int deleteFolder(const Arguments& args, const QStringList& switches)
{
    if (args.positional().size() != 1) {
        throw Error(QStringLiteral("Uso: folder delete ID"));
    }
    const int id = folderId(args.positional().first());
    auto session = openCatalogueSession(switches);
    requireUserFolder(folderRow(*session, id), kSystemUnchanged);
    // Asked just before Eliminar, so a folder that still has folders or images under it is refused
    // and stays as it was.
    if (!session->catalogue().folders.PuedeEliminar(id)) {
        throw Error(QStringLiteral(
            "La carpeta no se puede eliminar, ya que tiene carpetas y/o imágenes hijas"));
    }
    session->catalogue().folders.Eliminar(id);
    return 0;
}

int folder(QStringList arguments)
{
    // The switches go before the action is taken, so they may stand in front of it.
    const QStringList switches = takeStartSwitches(arguments);
    if (arguments.isEmpty()) {
        throw Error(QStringLiteral("Uso: folder add|rename|delete ..."));
    }
    const QString action = arguments.takeFirst();
    const Arguments args(arguments);
    if (action == QLatin1String("add")) {
        // Only add has an option; rename and delete refuse --padre as unknown.
        args.allowOnly({QStringLiteral("padre")});
        return addFolder(args, switches);
    }
    args.allowOnly({});
    if (action == QLatin1String("rename")) {
        return renameFolder(args, switches);
    }
    if (action == QLatin1String("delete")) {
        return deleteFolder(args, switches);
    }
    throw Error(QStringLiteral("folder: acción desconocida ") + action);
}

// IMAGE FOLDER..., as the positional arguments of the filing commands.
std::vector<qint64> filingArguments(const QStringList& arguments, qsizetype count,
                                    const QString& usage)
{
    const Arguments args(arguments);
    args.allowOnly({});
    if (args.positional().size() != count) {
        throw Error(QStringLiteral("Uso: ") + usage);
    }
    // The image comes first and folders follow: "move 12 3 7" gives {12, 3, 7}. The elements are
    // 64-bit for the image's sake; the folder ids were parsed as int, so the callers' casts back
    // lose nothing. count must be at least 1.
    std::vector<qint64> ids{imageId(args.positional().first())};
    for (qsizetype i = 1; i < count; ++i) {
        ids.push_back(folderId(args.positional().at(i)));
    }
    return ids;
}

int file(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    const auto ids = filingArguments(arguments, 2, QStringLiteral("file ID CARPETA"));
    auto session = openCatalogueSession(switches);
    const auto folder = static_cast<int>(ids[1]);
    // Folder 0 passes folderId but is refused here, as the root carries the system mark.
    requireUserFolder(folderRow(*session, folder), kSystemHoldsNoFiling);
    requireImage(*session, ids[0]);
    session->catalogue().folderContents.fileInFolder(ids[0], folder);
    return 0;
}

// The source may be a system folder but the destination may not. The source is looked up even so,
// which refuses an id that does not exist.
int move(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    const auto ids = filingArguments(arguments, 3, QStringLiteral("move ID ORIGEN DESTINO"));
    auto session = openCatalogueSession(switches);
    const auto from = static_cast<int>(ids[1]);
    const auto to = static_cast<int>(ids[2]);
    const FolderTreeRow source = folderRow(*session, from);
    requireUserFolder(folderRow(*session, to), kSystemHoldsNoFiling);
    requireImage(*session, ids[0]);
    // A system folder's images are not filed in it: moving out of one only files the image.
    if (!source.nodo.sistema && !session->catalogue().folderContents.isFiled(ids[0], from)) {
        throw Error(QStringLiteral("La imagen %1 no está en la carpeta %2")
                        .arg(formats::integer(ids[0]), formats::integer(ids[1])));
    }
    // The destination goes before the source here, the reverse of the order on the command line.
    session->catalogue().folderContents.mover_a_carpeta(ids[0], to, from);
    return 0;
}

int unfile(QStringList arguments)
{
    const QStringList switches = takeStartSwitches(arguments);
    const auto ids = filingArguments(arguments, 2, QStringLiteral("unfile ID CARPETA"));
    auto session = openCatalogueSession(switches);
    const auto folder = static_cast<int>(ids[1]);
    requireUserFolder(folderRow(*session, folder), kSystemHoldsNoFiling);
    // An image that does not exist is not filed anywhere, so it gets this same message and needs
    // no requireImage.
    if (!session->catalogue().folderContents.isFiled(ids[0], folder)) {
        throw Error(QStringLiteral("La imagen %1 no está en la carpeta %2")
                        .arg(formats::integer(ids[0]), formats::integer(folder)));
    }
    session->catalogue().folderContents.desasociar_imagen_de_carpeta(ids[0], folder);
    return 0;
}

const CommandRegistrar folderCommand{{
    QStringLiteral("folder"),
    QStringLiteral("folder add NOMBRE [--padre N] | folder rename ID NOMBRE | folder delete ID"),
    QStringLiteral("crea una carpeta del usuario (bajo la raíz o bajo la carpeta N; muestra su "
                   "id), le cambia el nombre o la elimina cuando no tiene carpetas ni imágenes"),
    folder,
}};

const CommandRegistrar fileCommand{{
    QStringLiteral("file"),
    QStringLiteral("file ID CARPETA"),
    QStringLiteral("archiva una imagen en una carpeta del usuario"),
    file,
}};

const CommandRegistrar moveCommand{{
    QStringLiteral("move"),
    QStringLiteral("move ID ORIGEN DESTINO"),
    QStringLiteral("pasa una imagen de una carpeta a una carpeta del usuario, como al "
                   "arrastrarla en el árbol; si ya estaba en el destino, queda en las dos"),
    move,
}};

const CommandRegistrar unfileCommand{{
    QStringLiteral("unfile"),
    QStringLiteral("unfile ID CARPETA"),
    QStringLiteral("saca una imagen de una carpeta del usuario; la imagen sigue en el catálogo"),
    unfile,
}};

} // namespace

} // namespace tramidoc::ctl
