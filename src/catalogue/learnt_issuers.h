#pragma once

#include "data/imp_query.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace tramidoc {

class DBConn;

// One issuer the catalogue learnt from people's saves (SCAN0010): how its pages are told apart
// and where each field stands on them, as texts the reading writes and reads.
struct LearntIssuerRow {
    qint64 id = 0;
    QString nombre;     // for a person: the letterhead's first words
    QString huella;     // what recognises its pages
    QString campos;     // where each field was found
    int documentos = 0; // saves it learnt from
    QString fecha;      // yyyyMMddhhmmss of the last
};

// The issuers learnt, in a table of its own so that a workstation that does not know it keeps
// working on the catalogue, and every workstation learns from the others.
class LearntIssuers {
public:
    explicit LearntIssuers(DBConn& db);

    [[nodiscard]] std::vector<LearntIssuerRow> all();
    // Inserts the row (a new id when `id` is 0, given back) or replaces the one of its id.
    void save(LearntIssuerRow& row);
    // False when no issuer has that id.
    bool forget(qint64 id);

    // The table and its key, as a new catalogue and the upgrade create them.
    [[nodiscard]] static const QStringList& tableStatements();

private:
    TImpQuery cons_;
};

} // namespace tramidoc
