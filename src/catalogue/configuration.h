#pragma once

#include "data/imp_query.h"

#include <QString>

namespace tramidoc {

class DBConn;

// Where image files are kept.
enum class ImageStoreKind { Ftp = 0, Directory = 1, Database = 2 };

// The configuration's values: what the record and the settings hold, copied as a whole where
// work aside needs them, so that the dialog storing the record never writes what it reads.
struct Configuracion {
    // The submission channel of `rade`: 1 "Via Rade", 2 "Via WS DNA"; any other value is none.
    [[nodiscard]] bool viaRade() const { return rade == 1; }
    [[nodiscard]] bool viaWsDna() const { return rade == 2; }

    QString ip;
    int port = 0;
    int ult_act = 0;
    int tipo_doc = 0;
    QString nro_doc;
    int tratamiento_color = 0;
    int resolucion = 0;
    int tipo_store = 0;
    QString directorio;
    int rade = 0;
    bool no_valida_resolucion = false;
    bool no_valida_BN = false;
    // The clean-up rules of import, per user like the colour and resolution rules.
    bool enderezar = false;
    bool quitar_blancas = false;
    bool limpiar = false;
};

// The installation's configuration: the catalogue's single SCAN0001 row, shared by every
// workstation, and the per-user settings of image import and the submission channel. A
// session's instance serves the thread it was made on; work on another takes a `snapshot()`.
class __config : public Configuracion { // NOLINT(bugprone-reserved-identifier): the system's own
public:
    explicit __config(DBConn& db);

    // Loads the row (inserting it in an empty table) and the settings; adds the columns an
    // older catalogue lacks.
    void cargar();
    // Writes the catalogue part to the single row; `saveConfiguration` writes the whole.
    void salvo();

    // The values as they are now, for work on another thread.
    [[nodiscard]] Configuracion snapshot() const { return *this; }

private:
    void verifico_columnas(const QStringList& columns);

    TImpQuery cons_;
};

// A setting read as an integer: empty or not a number gives 0.
int readIniInteger(const QString& section, const QString& key);

} // namespace tramidoc
