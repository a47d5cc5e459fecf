/*
 * Maintains the folder tree stored in SCAN0003, where each row names its parent in `padre` and 0
 * stands for the root. Changes are single statements on one folder, and deleting does no check of
 * its own, so `PuedeEliminar` has to be asked before `Eliminar`. The tree is read flat in one
 * statement, then ordered, grouped by parent and walked depth first in memory.
 */
#include "catalogue/folders.h"

#include "common/formats.h"
#include "data/query_reading.h"
#include "data/statement_runner.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>
#include <numeric>

namespace tramidoc {

TCarpetasScann::TCarpetasScann(DBConn& db) : cons_(db)
{
}

TReg_Nodo TCarpetasScann::agregar_carpeta(int padre, const QString& nombre)
{
    // The new folder goes after its siblings: if their highest `orden` is 5, it gets 6. `arbol`
    // looks at `orden` only for system folders, so user folders still appear by name.
    const qint64 orden =
        sql::singleInteger(cons_, {QStringLiteral("select max(orden) from SCAN0003"),
                                   QStringLiteral("where padre=") + formats::integer(padre)}) +
        1;
    // Another workstation may take the same id between the read and the insert: the key refuses
    // the second insert, and the next number is tried.
    const auto id = static_cast<int>(cons_.ProximoCodigo(
        QStringLiteral("SCAN0003"), 0, QStringLiteral("id"), std::numeric_limits<int>::max()));
    sql::Bindings values;
    // The name is bound as a value, so a quote typed in it cannot break the statement.
    values.set(QStringLiteral("nombre"), nombre);
    // The row already exists with its id at this point, so the other columns are set by an update.
    // `sistema=0` is what makes `arbol` treat it as a user folder.
    sql::run(cons_,
             {QStringLiteral("update SCAN0003 set "), QStringLiteral("nombre=:nombre,"),
              QStringLiteral("padre=") + formats::integer(padre) + QLatin1Char(','),
              QStringLiteral("sistema=0,"), QStringLiteral("icono=0,"),
              QStringLiteral("orden=") + formats::integer(orden),
              QStringLiteral("where id=") + formats::integer(id)},
             values);
    return TReg_Nodo{id, false, QString()};
}

QString TCarpetasScann::renombrar(int id, const QString& nombre)
{
    sql::Bindings values;
    values.set(QStringLiteral("nombre"), nombre);
    sql::run(cons_,
             {QStringLiteral("update SCAN0003 set"), QStringLiteral("nombre=:nombre"),
              QStringLiteral("where id=") + formats::integer(id)},
             values);
    // This is the name as it was passed in, not read back from the table.
    return nombre;
}

bool TCarpetasScann::PuedeEliminar(int id)
{
    // One sub-folder is enough to say no, and the images are then not counted.
    if (sql::singleInteger(cons_, {QStringLiteral("Select Count(*) As Cant From SCAN0003"),
                                   QStringLiteral("Where Padre=") + formats::integer(id)}) != 0) {
        return false;
    }
    return sql::singleInteger(cons_,
                              {QStringLiteral("Select Count(*) As Cant From SCAN0004"),
                               QStringLiteral("Where ID_Carpeta=") + formats::integer(id)}) == 0;
}

void TCarpetasScann::Eliminar(int id)
{
    // Only the folder's own row is named here. Sub-folders left behind would no longer be reached
    // from the root, and `arbol` would not list them.
    sql::run(cons_, {QStringLiteral("Delete From SCAN0003"),
                     QStringLiteral("Where ID=") + formats::integer(id)});
}

std::vector<FolderTreeRow> TCarpetasScann::arbol()
{
    struct Folder {
        FolderTreeRow row;
        int orden = 0;
    };
    // The engine orders by name, so user folders keep its collation; system folders are then
    // put first by orden.
    std::vector<Folder> folders;
    const auto text = [](const TImpQuery& row, int column) {
        if (const auto value = row.textAt(column)) {
            return QString::fromUtf8(value->data(), static_cast<qsizetype>(value->size()));
        }
        return row.Fields(column).AsString();
    };
    // The row reader takes columns by position, so this list and the numbers 0 to 6 below must
    // change together.
    sql::eachRowInBlocks(cons_,
                         {QStringLiteral("select id, padre, nombre, sistema, icono, orden, hint"),
                          QStringLiteral("from SCAN0003"), QStringLiteral("order by nombre")},
                         {}, [&](const TImpQuery& row) {
                             Folder folder;
                             folder.row.nodo.id = static_cast<int>(row.wholeAt(0));
                             folder.row.padre = static_cast<int>(row.wholeAt(1));
                             folder.row.nombre = text(row, 2);
                             folder.row.nodo.sistema = row.wholeAt(3) == 1;
                             folder.row.icono = static_cast<int>(row.wholeAt(4));
                             folder.orden = static_cast<int>(row.wholeAt(5));
                             folder.row.nodo.hint = text(row, 6);
                             folders.push_back(std::move(folder));
                         });

    // The order the tree takes its folders in, without moving them: system folders first.
    std::vector<int> order(folders.size());
    std::iota(order.begin(), order.end(), 0);
    // Being stable, the partition keeps the engine's name order in both halves. For A (user), B
    // (system, `orden` 2) and C (system, `orden` 1), the indexes 0,1,2 become 1,2,0, and the sort
    // below makes them 2,1,0: C, B, A.
    const auto system = std::stable_partition(order.begin(), order.end(), [&folders](int i) {
        return folders[static_cast<size_t>(i)].row.nodo.sistema;
    });
    // Only the system part is sorted; equal values of `orden` stay in name order.
    std::stable_sort(order.begin(), system, [&folders](int a, int b) {
        return folders[static_cast<size_t>(a)].orden < folders[static_cast<size_t>(b)].orden;
    });
    QHash<int, std::vector<int>> children;
    for (const int i : order) {
        // Indexes are added in display order, so each parent's list comes out already sorted.
        children[folders[static_cast<size_t>(i)].row.padre].push_back(i);
    }

    // Depth first, each folder's children in order; a folder that is its own ancestor is shown
    // once. The folders are moved out as they are placed.
    std::vector<FolderTreeRow> rows;
    rows.reserve(folders.size());
    QSet<int> placed;
    placed.reserve(static_cast<qsizetype>(folders.size()));
    struct Level {
        // Points into a list held by `children`, which must not be changed while the walk runs.
        const std::vector<int>* folders;
        size_t next;
    };
    std::vector<Level> stack;
    // The walk starts from the folders whose `padre` is 0; one whose chain of parents never gets
    // there is not in the result.
    if (const auto top = children.constFind(0); top != children.constEnd()) {
        stack.push_back({&*top, 0});
    }
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.folders->size()) {
            stack.pop_back();
            continue;
        }
        // `next` moves on before anything is pushed: a push may reallocate the stack and leave
        // `level` dangling.
        FolderTreeRow& folder = folders[static_cast<size_t>((*level.folders)[level.next++])].row;
        const int id = folder.nodo.id;
        // Opening a folder's children a second time could keep the walk from ending.
        if (placed.contains(id)) {
            continue;
        }
        placed.insert(id);
        rows.push_back(std::move(folder));
        // The depth is read before the folder's children are pushed: 1 for a folder under the
        // root, 2 for one inside it.
        rows.back().nivel = static_cast<int>(stack.size());
        if (const auto below = children.constFind(id); below != children.constEnd()) {
            stack.push_back({&*below, 0});
        }
    }
    return rows;
}

} // namespace tramidoc
