// Reading a result in one call: the rows it hands over, and a query closed however it ends.
#include "common/error.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "data/query_reading.h"
#include "support/engine_database.h"

#include <QTest>

#include <memory>

using namespace tramidoc;

// Runs the one-call readers eachRow, firstRow and oneValue against one small table that is filled
// once and then only read, so the cases can run in any order. Each case builds its own TImpQuery
// on the shared db_ connection and reuses it for several statements. Checking Active() between
// them shows that a reader leaves the query closed, whether it ran out of rows, stopped early or
// was interrupted by an exception.
class TestQueryReading : public QObject, public test::EngineSuite {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(startEngine(), qPrintable(engine_->error()));
        QVERIFY(connectFresh());
        exec(QStringLiteral("create table T (id integer, nombre varchar(20))"));
        // Ids go in as 2, 1, 3, so reading uno before dos proves that the order by clause reached
        // the engine.
        exec(QStringLiteral("insert into T (id, nombre) values (2, 'dos')"));
        exec(QStringLiteral("insert into T (id, nombre) values (1, 'uno')"));
        exec(QStringLiteral("insert into T (id, nombre) values (3, NULL)"));
    }

    void cleanupTestCase() { db_.reset(); }

    void readsWhatTheStatementGives()
    {
        TImpQuery cons(*db_);
        QStringList names;
        // The statement comes as a list of pieces, here the select and its order by, and the
        // return value is the number of rows handed over.
        const qint64 rows = sql::eachRow(
            cons, {QStringLiteral("select nombre from T"), QStringLiteral("order by id")},
            [&names](const TImpQuery& row) { names << row.Fields(0).AsString(); });
        QCOMPARE(rows, qint64{3});
        // The NULL nombre of id 3 reads through AsString as an empty string, so only IsNull can
        // tell it from empty text.
        QCOMPARE(names, QStringList({QStringLiteral("uno"), QStringLiteral("dos"), QString()}));
        QVERIFY(!cons.Active());

        int seen = 0;
        QVERIFY(sql::firstRow(
            cons, {QStringLiteral("select id from T order by id desc")},
            [&seen](const TImpQuery& row) { seen = static_cast<int>(row.Fields(0).AsInteger()); }));
        QCOMPARE(seen, 3); // the first row only
        // QFAIL returns from the lambda alone, but it still marks the running test as failed.
        QVERIFY(!sql::firstRow(cons, {QStringLiteral("select id from T where id=9")},
                               [](const TImpQuery&) { QFAIL("a row that is not there"); }));

        const std::optional<QueryField> value =
            sql::oneValue(cons, {QStringLiteral("select nombre from T where id=2")});
        QVERIFY(value.has_value());
        QCOMPARE(value->AsString(), QStringLiteral("dos"));
        // A row whose value is NULL is a value; no row is none.
        QVERIFY(sql::oneValue(cons, {QStringLiteral("select nombre from T where id=3")})->IsNull());
        QVERIFY(!sql::oneValue(cons, {QStringLiteral("select nombre from T where id=9")}));
        QVERIFY(!cons.Active());
    }

    void closesWhenReadingFails()
    {
        TImpQuery cons(*db_);
        int calls = 0;
        QVERIFY_THROWS_EXCEPTION(Error, sql::eachRow(cons, {QStringLiteral("select id from T")},
                                                     [&calls](const TImpQuery& row) {
                                                         // The first row passes and the second asks for an
                                                         // unknown column, so the exception leaves eachRow
                                                         // with a row still unread.
                                                         if (++calls == 2) {
                                                             (void)row.FieldByName(
                                                                 QStringLiteral("missing"));
                                                         }
                                                     }));
        QVERIFY(!cons.Active());
        // The same text again starts from the first row, not where the failure left off.
        QCOMPARE(sql::eachRow(cons, {QStringLiteral("select id from T")}, [](const TImpQuery&) {}),
                 qint64{3});
    }
};

QTEST_GUILESS_MAIN(TestQueryReading)
#include "test_query_reading.moc"
