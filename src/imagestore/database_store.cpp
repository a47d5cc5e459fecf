/*
 * Keeps TIFF images in a database table as base64 text spread over numbered rows, and puts them
 * together again on reading. Rows of kind 0 hold the document image and those of kind 1 its
 * thumbnail. The free functions do the SQL work, and the store class calls them with the query
 * object it was given.
 */
#include "imagestore/database_store.h"

#include "common/error.h"
#include "common/formats.h"
#include "data/imp_query.h"
#include "data/query_reading.h"
#include "data/statement_runner.h"
#include "raster/page_loading.h"

#include <QFileInfo>

namespace tramidoc::database_store {

// Deletes the old rows, then inserts the new text in slices. A TIFF of 3100 bytes gives 4136
// base64 characters and so three rows, with orden 0 to 2; the last holds 136 characters in dato1
// and nine empty pieces. An empty array leaves the document without rows.
void salvo_imagen_a_BD(TImpQuery& cons, qint64 id, const QByteArray& tiff)
{
    const QString text = QString::fromLatin1(tiff.toBase64());
    DBConn& db = cons.Database();
    // Inside a transaction of the caller (the row and its image together) it is part of that one.
    const bool own = !db.inTransaction();
    if (own) {
        db.BeginTransaction();
    }
    try {
        // There is no condition on tipo, so a thumbnail row of the same id goes too.
        sql::run(cons, {QStringLiteral("delete from SCAN0006"),
                        QStringLiteral("where id=") + formats::integer(id)});
        for (qsizetype start = 0, order = 0; start < text.size(); start += kChunk, ++order) {
            const QString chunk = text.mid(start, kChunk);
            QStringList lines{
                QStringLiteral("insert into SCAN0006 (id,tipo,orden,dato1,dato2,dato3,"
                               "dato4,dato5,dato6,dato7,dato8,dato9,dato10) values ("),
                formats::integer(id) + QLatin1Char(','), QStringLiteral("0,"),
                formats::integer(order) + QLatin1Char(',')};
            sql::Bindings pieces;
            // Always binds ten pieces, since mid past the end of the text yields an empty one. The
            // column list above is written out by hand, so kChunk / kPiece must stay equal to its
            // number of dato columns.
            for (int piece = 0; piece < kChunk / kPiece; ++piece) {
                lines.append(pieces.add(chunk.mid(static_cast<qsizetype>(piece) * kPiece, kPiece)) +
                             (piece + 1 < kChunk / kPiece ? QLatin1Char(',') : QLatin1Char(')')));
            }
            sql::run(cons, lines, pieces);
        }
        if (own) {
            db.EndTransaction();
        }
    } catch (...) {
        // A transaction of the caller is left open; the rethrown exception lets its owner decide
        // on the rollback.
        if (own) {
            db.RollbackTransaction();
        }
        throw;
    }
}

// Joins the pieces column by column and row by row. The order by is essential, because the text
// decodes correctly only in its original sequence.
QByteArray storedBytes(TImpQuery& cons, qint64 id)
{
    QString text;
    sql::eachRow(cons,
                 {QStringLiteral("select dato1,dato2,dato3,dato4,dato5,dato6,dato7,dato8,"
                                 "dato9,dato10 from SCAN0006"),
                  QStringLiteral("where id=") + formats::integer(id), QStringLiteral("and tipo=0"),
                  QStringLiteral("order by orden")},
                 [&text](const TImpQuery& row) {
                     for (int i = 0; i < row.FieldCount(); ++i) {
                         // Some engines keep an empty piece as one blank; base64 has none.
                         text += row.Fields(i).AsString().trimmed();
                     }
                 });
    return QByteArray::fromBase64(text.trimmed().toLatin1());
}

bool cargar_de_bd(TImpQuery& cons, qint64 id, TPaginasImagen& paginas)
{
    const QByteArray tiff = storedBytes(cons, id);
    // With nothing stored it returns before paginas is touched.
    if (tiff.isEmpty()) {
        return false;
    }
    return loadFromBytes(paginas, tiff, QStringLiteral("SCAN0006"));
}

// Works out the row key from the file name: "00000042.imt" gives kind 1 and id 42, the leading
// zeros being dropped. Upper or lower case in the extension makes no difference, and any extension
// but IMT counts as kind 0. A base name that is not a number raises Error before any SQL runs.
void borro_de_base(TImpQuery& cons, const QString& archivo)
{
    const QFileInfo info(archivo);
    const QString extension = info.suffix().toUpper();
    const int kind = extension == QLatin1String("IMT") ? 1 : 0;
    bool ok = false;
    const qint64 id = info.completeBaseName().toLongLong(&ok);
    if (!ok) {
        throw Error(QStringLiteral("Nombre de imagen no válido: ") + archivo);
    }
    sql::run(cons, {QStringLiteral("delete from SCAN0006"),
                    QStringLiteral("where id=") + formats::integer(id),
                    QStringLiteral("and tipo=") + formats::integer(kind)});
}

} // namespace tramidoc::database_store

namespace tramidoc {

// Image and thumbnail go in two statements. No transaction is opened here, so they succeed or fail
// together only inside one of the caller's.
void DatabaseStore::remove(qint64 id)
{
    database_store::borro_de_base(cons_, nombre_archivo_imagen(id));
    database_store::borro_de_base(cons_, thumbnailFileName(id));
}

// A document has one row for each 2000 characters, hence the distinct. Ids with only a thumbnail
// are left out, and the order is ascending.
QList<qint64> DatabaseStore::storedIds()
{
    QList<qint64> ids;
    sql::eachRow(cons_,
                 {QStringLiteral("select distinct id from SCAN0006"),
                  QStringLiteral("where tipo=0"), QStringLiteral("order by id")},
                 [&ids](const TImpQuery& row) { ids.append(row.Fields(0).AsInteger()); });
    return ids;
}

} // namespace tramidoc
