#pragma once

#include "data/imp_query.h"

#include <QString>

#include <vector>

namespace tramidoc {

class DBConn;

// What each node of the folder tree carries.
struct TReg_Nodo {
    int id = 0;           // SCAN0003 id; 0 for the root
    bool sistema = false; // the root and the system folders
    QString hint;
};

// One folder of the tree, with its depth, in the order the tree shows it.
struct FolderTreeRow {
    TReg_Nodo nodo;
    int padre = 0;
    int nivel = 0; // 1 for the folders under the root
    QString nombre;
    int icono = 0;
};

// Creates, renames and deletes the user's folders.
class TCarpetasScann {
public:
    explicit TCarpetasScann(DBConn& db);

    // Adds a user folder under `padre` (0: the root) and gives its node record.
    TReg_Nodo agregar_carpeta(int padre, const QString& nombre);
    QString renombrar(int id, const QString& nombre);
    // True when the folder has neither sub-folders nor filed images.
    bool PuedeEliminar(int id);
    void Eliminar(int id);

    // The whole tree in display order (system folders by orden, then user folders by name, at
    // every depth), from one statement however many folders there are.
    std::vector<FolderTreeRow> arbol();

private:
    TImpQuery cons_;
};

} // namespace tramidoc
