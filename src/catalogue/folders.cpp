#include "catalogue/folders.h"

#include "common/formats.h"
#include "data/query_reading.h"
#include "data/statement_runner.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <limits>
#include <unordered_set>

namespace tramidoc {

TCarpetasScann::TCarpetasScann(DBConn& db) : cons_(db)
{
}

TReg_Nodo TCarpetasScann::agregar_carpeta(int padre, const QString& nombre)
{
    const qint64 orden =
        sql::singleInteger(cons_, {QStringLiteral("select max(orden) from SCAN0003"),
                                   QStringLiteral("where padre=") + formats::integer(padre)}) +
        1;
    // Another workstation may take the same id between the read and the insert: the key refuses
    // the second insert, and the next number is tried.
    const auto id = static_cast<int>(cons_.ProximoCodigo(
        QStringLiteral("SCAN0003"), 0, QStringLiteral("id"), std::numeric_limits<int>::max()));
    sql::run(cons_, {QStringLiteral("update SCAN0003 set "),
                     QStringLiteral("nombre=") + cons_.StrQuoted(nombre) + QLatin1Char(','),
                     QStringLiteral("padre=") + formats::integer(padre) + QLatin1Char(','),
                     QStringLiteral("sistema=0,"), QStringLiteral("icono=0,"),
                     QStringLiteral("orden=") + formats::integer(orden),
                     QStringLiteral("where id=") + formats::integer(id)});
    return TReg_Nodo{id, false, QString()};
}

QString TCarpetasScann::renombrar(int id, const QString& nombre)
{
    sql::run(cons_, {QStringLiteral("update SCAN0003 set"),
                     QStringLiteral("nombre=") + cons_.StrQuoted(nombre),
                     QStringLiteral("where id=") + formats::integer(id)});
    return nombre;
}

bool TCarpetasScann::PuedeEliminar(int id)
{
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
    // put first by orden with a stable sort.
    std::vector<Folder> folders;
    sql::eachRow(cons_,
                 {QStringLiteral("select id, padre, nombre, sistema, icono, orden, hint"),
                  QStringLiteral("from SCAN0003"), QStringLiteral("order by nombre")},
                 [&folders](const TImpQuery& row) {
                     if (folders.empty()) {
                         folders.reserve(static_cast<size_t>(std::max(row.RecordCount(), 0)));
                     }
                     Folder folder;
                     folder.row.nodo.id = static_cast<int>(row.Fields(0).AsInteger());
                     folder.row.padre = static_cast<int>(row.Fields(1).AsInteger());
                     folder.row.nombre = row.Fields(2).AsString();
                     folder.row.nodo.sistema = row.Fields(3).AsInteger() == 1;
                     folder.row.icono = static_cast<int>(row.Fields(4).AsInteger());
                     folder.orden = static_cast<int>(row.Fields(5).AsInteger());
                     folder.row.nodo.hint = row.Fields(6).AsString();
                     folders.push_back(std::move(folder));
                 });

    std::stable_sort(folders.begin(), folders.end(), [](const Folder& a, const Folder& b) {
        if (a.row.nodo.sistema != b.row.nodo.sistema) {
            return a.row.nodo.sistema;
        }
        return a.row.nodo.sistema && a.orden < b.orden;
    });
    QHash<int, std::vector<const Folder*>> children;
    for (const Folder& folder : folders) {
        children[folder.row.padre].push_back(&folder);
    }

    std::vector<FolderTreeRow> rows;
    rows.reserve(folders.size());
    std::unordered_set<int> visited; // a folder that is its own ancestor is shown once
    std::function<void(int, int)> addChildren = [&](int padre, int nivel) {
        const auto it = children.constFind(padre);
        if (it == children.constEnd()) {
            return;
        }
        for (const Folder* folder : *it) {
            if (!visited.insert(folder->row.nodo.id).second) {
                continue;
            }
            rows.push_back(folder->row);
            rows.back().nivel = nivel;
            addChildren(folder->row.nodo.id, nivel + 1);
        }
    };
    addChildren(0, 1);
    return rows;
}

} // namespace tramidoc
