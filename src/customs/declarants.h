#pragma once

#include "data/imp_query.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tramidoc {

class DBConn;

// The declarants (SCAN0007) in whose name documents go to customs, with the link from each one's
// document number to the common name of its signing certificate in the per-user settings.
class __declarantes_imagen { // NOLINT(bugprone-reserved-identifier): the system's own name
public:
    explicit __declarantes_imagen(DBConn& db);

    void inicializo();
    // Inserts a new declarant (reserving its code) or updates the loaded one, then writes the
    // certificate link "CERT" + document number.
    void salvo();
    // False when there is no such declarant; the object then stays as it was.
    bool cargo(int cod);
    // Every name, sorted.
    QStringList cargo_combo();
    // Every declarant's code, in order.
    std::vector<int> codes();
    // 0 when no declarant has that name.
    int doy_codigo(const QString& wantedName);
    // Empty when there is no such declarant.
    QString doy_nombre(int cod);
    // Removes the row only: images keep the code, the certificate link stays.
    void elimino(int id);

    // The certificate link's value name for a document number.
    static QString certificateValueName(const QString& nroDoc)
    {
        return QStringLiteral("CERT") + nroDoc;
    }

    [[nodiscard]] int id() const { return codigo; }

    int codigo = 0;
    QString nombre;
    int tipo_doc = 0;
    QString nro_doc;
    QString certificado;

private:
    TImpQuery cons;
};

} // namespace tramidoc
