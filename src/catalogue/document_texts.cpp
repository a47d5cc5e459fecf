/*
 * Keeps the text of each document in a table of its own, as given and in a folded form meant for
 * searching, and builds the SQL condition that finds documents by their words. The words searched
 * go through the same folding as the stored text, which is what lets them meet. SQLite searches a
 * separate FTS5 table that has to be written and deleted along with the main one; PostgreSQL and
 * MariaDB index the folded column, and other engines compare it directly. Reading and searching
 * join each text to its document and compare their identity, so a text left behind by another
 * document is passed over.
 */
#include "catalogue/document_texts.h"

#include "common/formats.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "data/query_reading.h"
#include "data/statement_runner.h"
#include "data/transactions.h"

#include <QFileInfo>
#include <QStringList>

namespace tramidoc {

namespace {

QString table()
{
    return QString::fromUtf16(kDocumentTextTable);
}

// SQLite's FTS5 index, holding the folded text under the document's id as rowid.
QString ftsTable()
{
    return table() + QStringLiteral("_FTS");
}

bool isSqlite(const TImpQuery& cons)
{
    if (cons.Driver() == QLatin1String("SQLITE")) {
        return true;
    }
    // A connection opened on a database file names no product: the file is SQLite's unless it
    // is an Access one.
    const QString suffix = QFileInfo(cons.Database().Path()).suffix().toLower();
    // Another named driver gives false here, and so does a connection without a path. The suffix
    // was lowered above, so "DATOS.MDB" counts as Access too.
    return cons.Driver().isEmpty() && !cons.Database().Path().isEmpty() &&
           suffix != QLatin1String("mdb") && suffix != QLatin1String("accdb");
}

bool isPostgres(const TImpQuery& cons)
{
    return cons.Driver() == QLatin1String("POSTGRESQL");
}

bool isMariaDb(const TImpQuery& cons)
{
    return cons.Driver() == QLatin1String("MYSQL");
}

// A text row belongs to the document only while the document keeps the type, number, date and
// country it had when the text was written: a workstation of an older version deletes documents
// without their text, and a later document may take the freed id.
QString sameDocument(const QString& t, const QString& d)
{
    // `t` and `d` may be aliases or full table names. For `tipo` the term reads
    // coalesce(t.tipo,0)=coalesce(d.tipo,0): without the coalesce, two nulls would not compare as
    // equal and the text would lose its document. The default follows the column's type, 0 for the
    // integers and '' for the texts.
    QStringList terms;
    for (const char* column : {"tipo", "numero", "fecha", "pais"}) {
        const QString name = QString::fromLatin1(column);
        terms.append(QStringLiteral("coalesce(%1.%3,%4)=coalesce(%2.%3,%4)")
                         .arg(t, d, name,
                              name == QLatin1String("tipo") || name == QLatin1String("pais")
                                  ? QStringLiteral("0")
                                  : QStringLiteral("''")));
    }
    return terms.join(QStringLiteral(" and "));
}

// Puts a blank at both ends so that the first and last words can be found like the others: "acta
// 12" becomes " acta 12 ", which matches '% acta %' and '% 12 %' but not '% act %'.
QString concatBlanks(const TImpQuery& cons, const QString& column)
{
    // MariaDB reads `||` as a logical "or" by default, so it needs the function.
    if (isMariaDb(cons)) {
        return QStringLiteral("concat(' ',%1,' ')").arg(column);
    }
    if (cons.Driver() == QLatin1String("SQLSERVER")) {
        return QStringLiteral("(' '+%1+' ')").arg(column);
    }
    if (cons.Driver() == QLatin1String("ACCESS")) {
        return QStringLiteral("(' ' & %1 & ' ')").arg(column);
    }
    return QStringLiteral("(' '||%1||' ')").arg(column);
}

// InnoDB's FULLTEXT leaves out words outside its token sizes and those of its stop list; such
// words are found by the exact-word check alone.
bool innodbIndexes(const QString& word)
{
    static const QStringList stopWords{
        QStringLiteral("about"), QStringLiteral("are"),  QStringLiteral("com"),
        QStringLiteral("for"),   QStringLiteral("from"), QStringLiteral("how"),
        QStringLiteral("that"),  QStringLiteral("the"),  QStringLiteral("this"),
        QStringLiteral("was"),   QStringLiteral("what"), QStringLiteral("when"),
        QStringLiteral("where"), QStringLiteral("who"),  QStringLiteral("will"),
        QStringLiteral("with"),  QStringLiteral("und"),  QStringLiteral("www")};
    constexpr int kShortest = 3;
    constexpr int kLongest = 84;
    // The words come from `foldedText`, already in lower case, so a plain comparison with the list
    // is enough. Stop words of one or two letters are caught by the length test.
    return word.size() >= kShortest && word.size() <= kLongest && !stopWords.contains(word);
}

// The engine's full-text condition on `t.plegado`, its words added to `values`; empty when the
// engine has no index for it.
QString indexCondition(TImpQuery& cons, const QStringList& words, sql::Bindings& values)
{
    if (isSqlite(cons)) {
        // Each word quoted: FTS5 reads operators and column filters in a bare query.
        QStringList phrases;
        for (const QString& word : words) {
            phrases.append(QLatin1Char('"') + QString(word).replace(u'"', QStringLiteral("\"\"")) +
                           QLatin1Char('"'));
        }
        // FTS5 joins phrases set side by side with an implicit "and": the words acta and 12 become
        // "acta" "12", and both must appear. The table's name on the left of `match` searches the
        // whole row.
        return QStringLiteral("t.id in (select rowid from %1 where %1 match %2)")
            .arg(ftsTable(), values.add(phrases.join(QLatin1Char(' '))));
    }
    if (isPostgres(cons)) {
        // plainto_tsquery reads the words as plain text, never as operators; its stop words
        // leave the query empty, which would match nothing.
        const QString query = QStringLiteral("plainto_tsquery('spanish', %1)")
                                  .arg(values.add(words.join(QLatin1Char(' '))));
        // Asks the server how many nodes the parsed query has. With 0 the condition is left out,
        // and the exact-word check in `textCondition` does the search alone.
        if (sql::singleInteger(cons, {QStringLiteral("select numnode(") + query + QLatin1Char(')')},
                               values) == 0) {
            return {};
        }
        // The expression has to stay the same as the one `createTextTable` indexes, configuration
        // name included, or PostgreSQL cannot use that index.
        return QStringLiteral("to_tsvector('spanish', t.plegado) @@ ") + query;
    }
    if (isMariaDb(cons)) {
        QStringList terms;
        for (const QString& word : words) {
            if (innodbIndexes(word)) {
                // The plus sign makes the word required; without it boolean mode would accept rows
                // holding just some of the words.
                terms.append(QStringLiteral("+\"") + word + QLatin1Char('"'));
            }
        }
        if (terms.isEmpty()) {
            return {};
        }
        return QStringLiteral("match(t.plegado) against (%1 in boolean mode)")
            .arg(values.add(terms.join(QLatin1Char(' '))));
    }
    return {};
}

QString textType(const TImpQuery& cons)
{
    if (isMariaDb(cons)) {
        return QStringLiteral("mediumtext"); // text stops at 64 KB, a long document's text does not
    }
    if (cons.Driver() == QLatin1String("SQLSERVER")) {
        return QStringLiteral("nvarchar(max)");
    }
    if (cons.Driver() == QLatin1String("ACCESS")) {
        return QStringLiteral("memo");
    }
    return QStringLiteral("text");
}

// Opens no transaction of its own; both callers wrap it in one, so that the text and its FTS5
// entry go together. Deleting an id that has no text does nothing.
void deleteText(TImpQuery& cons, qint64 id)
{
    const QString where = QStringLiteral("where id=") + formats::integer(id);
    sql::run(cons, {QStringLiteral("delete from ") + table(), where});
    if (isSqlite(cons)) {
        sql::run(cons, {QStringLiteral("delete from ") + ftsTable(),
                        QStringLiteral("where rowid=") + formats::integer(id)});
    }
}

} // namespace

void createTextTable(TImpQuery& cons)
{
    // A savepoint keeps the probe's failure from spoiling a new catalogue's transaction.
    const bool present = !cons.tolerating([&cons] {
        // Probes for the table with a query that need not find a row; only whether it runs
        // matters. `tolerating` answers true when the probe failed.
        cons.Close();
        cons.SQL() =
            QStringList{QStringLiteral("select id from ") + table(), QStringLiteral("where id=0")};
        cons.Open();
        cons.Close();
    });
    // A probe that fails in `Open` skips the `Close` inside the lambda.
    cons.Close();
    // An existing table is left as it is, its indexes included: a change to the statements below
    // reaches new tables only.
    if (present) {
        return;
    }
    const QString type = textType(cons);
    sql::run(cons, {QStringLiteral("create table ") + table() +
                    QStringLiteral(" (id integer not null, tipo integer, numero varchar(50), "
                                   "fecha varchar(8), pais integer, texto ") +
                    type + QStringLiteral(", plegado ") + type + QLatin1Char(')')});
    // One text per document, which is why `guardarTexto` deletes before it inserts.
    sql::run(cons, {QStringLiteral("create unique index ") + table() + QStringLiteral("PX on ") +
                    table() + QStringLiteral(" (id)")});
    if (isSqlite(cons)) {
        sql::run(cons, {QStringLiteral("create virtual table ") + ftsTable() +
                        QStringLiteral(" using fts5(plegado)")});
    } else if (isPostgres(cons)) {
        sql::run(cons, {QStringLiteral("create index ") + table() + QStringLiteral("_01 on ") +
                        table() + QStringLiteral(" using gin (to_tsvector('spanish', plegado))")});
    } else if (isMariaDb(cons)) {
        sql::run(cons, {QStringLiteral("create fulltext index ") + table() +
                        QStringLiteral("_01 on ") + table() + QStringLiteral(" (plegado)")});
    }
}

QString foldedText(const QString& texto)
{
    const QString decomposed = texto.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    bool inWord = false;
    for (const QChar c : decomposed) {
        // Leaves `inWord` as it was, so an accent in the middle of a word does not split it.
        if (c.isMark()) {
            continue; // the accent of a decomposed letter
        }
        if (c.isLetterOrNumber()) {
            // The blank is written only when a further word begins, so the result has none at its
            // ends and none doubled; the exact-word check relies on that.
            if (!inWord && !folded.isEmpty()) {
                folded += QLatin1Char(' ');
            }
            folded += c.toCaseFolded();
            inWord = true;
        } else {
            inWord = false;
        }
    }
    return folded;
}

void borrarTexto(TImpQuery& cons, qint64 id)
{
    inTransaction(cons.Database(), [&] { deleteText(cons, id); });
}

void guardarTexto(TImpQuery& cons, qint64 id, const QString& texto)
{
    const QString folded = foldedText(texto);
    const QString key = formats::integer(id);
    inTransaction(cons.Database(), [&] {
        deleteText(cons, id);
        // A text without letters or digits leaves no row, not even the previous one, and the
        // document goes on being listed by `documentosSinTexto`.
        if (folded.isEmpty()) {
            return;
        }
        sql::Bindings values;
        values.set(QStringLiteral("texto"), texto);
        values.set(QStringLiteral("plegado"), folded);
        // Copies type, number, date and country from the document in the same statement, so the
        // new text matches it from the start. When no document has the id, nothing is inserted.
        sql::run(cons,
                 {QStringLiteral("insert into ") + table() +
                      QStringLiteral(" (id,tipo,numero,fecha,pais,texto,plegado)"),
                  QStringLiteral("select id,tipo,numero,fecha,pais,:texto,:plegado"),
                  QStringLiteral("from SCAN0002 where id=") + key},
                 values);
        // Reads the folded text back from the row just written, so the rowid equals the id and no
        // entry appears when the insert above found no document.
        if (isSqlite(cons)) {
            sql::run(cons, {QStringLiteral("insert into ") + ftsTable() +
                                QStringLiteral(" (rowid,plegado)"),
                            QStringLiteral("select id,plegado from ") + table() +
                                QStringLiteral(" where id=") + key});
        }
    });
}

// Gives the text the identity its document is about to take. It has to run before the document's
// own row changes: the `exists` compares the old values on both sides, and once the number has
// gone from "10" to "11" in SCAN0002 it no longer matches and the text would be left behind. The
// folded text is untouched, so the FTS5 entry needs no update.
void keepTextWithDocument(TImpQuery& cons, qint64 id, int tipo, const QString& numero,
                          const QString& fecha, int pais)
{
    sql::Bindings values;
    values.set(QStringLiteral("numero"), numero);
    values.set(QStringLiteral("fecha"), fecha);
    sql::run(cons,
             {QStringLiteral("update ") + table() + QStringLiteral(" set tipo=") +
                  formats::integer(tipo) + QStringLiteral(", numero=:numero, fecha=:fecha, pais=") +
                  formats::integer(pais),
              QStringLiteral("where id=") + formats::integer(id) +
                  QStringLiteral(" and exists (select d.id from SCAN0002 d where d.id=") + table() +
                  QStringLiteral(".id and ") + sameDocument(table(), QStringLiteral("d")) +
                  QLatin1Char(')')},
             values);
}

// Empty when the document has no text, and also when the text under that id was written for a
// different document.
std::optional<QString> leerTexto(TImpQuery& cons, qint64 id)
{
    std::optional<QString> texto;
    sql::firstRow(
        cons,
        {QStringLiteral("select t.texto from ") + table() + QStringLiteral(" t, SCAN0002 d"),
         QStringLiteral("where t.id=") + formats::integer(id) +
             QStringLiteral(" and d.id=t.id and ") +
             sameDocument(QStringLiteral("t"), QStringLiteral("d"))},
        [&texto](const TImpQuery& row) { texto = row.Fields(0).AsString(); });
    return texto;
}

QList<qint64> documentosSinTexto(TImpQuery& cons, int limite)
{
    QList<qint64> ids;
    if (limite <= 0) {
        return ids;
    }
    // These three engines take a `limit` clause; for the others the callback below stops
    // collecting at the limit, though the rows are still gone through.
    const bool limits = isSqlite(cons) || isPostgres(cons) || isMariaDb(cons);
    QStringList sql{QStringLiteral("select d.id from SCAN0002 d where d.id>0"),
                    QStringLiteral("and not exists (select t.id from ") + table() +
                        QStringLiteral(" t where t.id=d.id and ") +
                        sameDocument(QStringLiteral("t"), QStringLiteral("d")) + QLatin1Char(')'),
                    QStringLiteral("order by d.id desc")};
    if (limits) {
        sql.append(QStringLiteral("limit ") + formats::integer(limite));
    }
    sql::eachRow(cons, sql, [&](const TImpQuery& row) {
        if (ids.size() < limite) {
            ids.append(row.Fields(0).AsInteger());
        }
    });
    return ids;
}

// Gives a condition on an unqualified `id`, to be placed in a query where that name is the
// document's. Without a single word to search it returns an empty string and adds nothing to
// `values`, so the caller has to test for that.
QString textCondition(TImpQuery& cons, const QString& palabras, sql::Bindings& values)
{
    QStringList words = foldedText(palabras).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // "Acta ACTA" folds to the same word twice; one check of it is enough.
    words.removeDuplicates();
    if (words.isEmpty()) {
        return {};
    }
    QStringList terms;
    if (const QString indexed = indexCondition(cons, words, values); !indexed.isEmpty()) {
        terms.append(indexed);
    }
    // Whole words, as the index finds them, also where it stems (PostgreSQL) or leaves words out.
    if (!isSqlite(cons)) {
        const QString blanked = concatBlanks(cons, QStringLiteral("t.plegado"));
        // Folded words hold letters and digits only, so none carries a `%` or `_` that `like`
        // would read as a wildcard.
        for (const QString& word : words) {
            terms.append(blanked + QStringLiteral(" like ") +
                         values.add(QStringLiteral("% ") + word + QStringLiteral(" %")));
        }
    }
    // The alias `t` is fixed, as the terms built above name `t.plegado` and `t.id`. There is at
    // least one term: SQLite always gets its index condition, and the other engines get one `like`
    // per word.
    return QStringLiteral("id in (select t.id from ") + table() +
           QStringLiteral(" t, SCAN0002 d where d.id=t.id and ") +
           sameDocument(QStringLiteral("t"), QStringLiteral("d")) + QStringLiteral(" and ") +
           terms.join(QStringLiteral(" and ")) + QLatin1Char(')');
}

} // namespace tramidoc
