// SQLite files are read through SQLite's own library: what a caller sees must be what SQLite's
// ODBC driver gave, column by column and value by value, and long results read in blocks must
// hold the same rows as results read whole.
#include "common/error.h"
#include "data/db_conn.h"
#include "data/engine_connection.h"
#include "data/imp_query.h"
#include "data/query_reading.h"
#include "data/sqlite_connection.h"
#include "support/isolated_environment.h"
#include "support/odbc_data_sources.h"
#include "support/statements.h"

#include <QFile>
#include <QTest>

#include <memory>

using namespace tramidoc;

namespace {

// Every declared type the catalogues use, and a few they might.
const QString kTable = QStringLiteral(
    "create table muestra (a integer, b int, c smallint, d varchar(50), e varchar(4000), "
    "f text, g float, h double, i memo, j char(8), k decimal(10,2), l datetime, m date, "
    "n bigint, o blob, p)");
// The first row fits its declared types, the second is all null, the third holds empty texts and
// zeros, and the fourth puts texts and reals where numbers are declared, which SQLite stores
// because a declared type is only an affinity. 9007199254740993 is 2^53 + 1; a double rounds it to
// 9007199254740992, so a value that went through floating point would show. randomblob() differs
// at each run, so both connections must read one file filled once.
const QString kRows = QStringLiteral(
    "insert into muestra values "
    "(1, 2, 3, 'uno', 'ñandú ' || hex(randomblob(40)), 'texto largo', 1.5, 0.1, 'nota', "
    "'20240115', 12.25, '2024-01-15 10:20:30', '2024-01-15', 9007199254740993, x'00ff10', 7), "
    "(null, null, null, null, null, null, null, null, null, null, null, null, null, null, null, "
    "null), "
    "(-5, '12', 0, '', '', '', 0, -2.5e-10, '', '', 0, '', '', -1, x'', 'x'), "
    "('abc', 3.7, '4x', 'a''b', 'x', 'y', 'z', '1e3', 'w', 'v', 'u', 't', 's', 'r', 'q', 1.25)");

// What a caller can learn of a column apart from its values; the two ways in are compared on these
// four fields.
struct Described {
    QString name;
    int sqlType = 0;
    qint64 size = 0;
    bool wholeNumber = false;
};

// Works from the column list alone, so a result without rows is described as fully as one with
// them.
QList<Described> describe(const sql::Result& result)
{
    QList<Described> columns;
    for (const sql::Column& column : result.columns) {
        columns.append({column.name, column.sqlType, column.size, column.wholeNumber});
    }
    return columns;
}

// Flattens the result row by row: two rows of two columns give r0c0, r0c1, r1c0, r1c1. A null
// becomes the text <null>, which keeps it apart from an empty text; test data must therefore not
// hold that text itself.
QStringList values(const sql::Result& result)
{
    QStringList all;
    for (size_t row = 0; row < result.rowCount(); ++row) {
        for (size_t column = 0; column < result.columns.size(); ++column) {
            all << result.value(row, column).value_or(QStringLiteral("<null>"));
        }
    }
    return all;
}

} // namespace

class TestSqliteConnection : public QObject {
    Q_OBJECT

    std::unique_ptr<test::IsolatedEnvironment> env_;
    // Built from *env_ and declared after it, so it is also destroyed before it.
    std::unique_ptr<test::OdbcDataSources> sources_;
    // Numbers the files, so that each data row of a test starts from an empty database and can
    // create the same table again.
    int databases_ = 0;

    // A connection to a new file through each way in: SQLite's library, its ODBC driver.
    std::pair<std::unique_ptr<DBConn>, std::unique_ptr<DBConn>> bothWays()
    {
        // The first call registers MUESTRA1 and MUESTRA1ODBC, two sources that name the same file
        // MUESTRA1.db. What is written through one connection can then be read through the other.
        const QString name = QStringLiteral("MUESTRA%1").arg(++databases_);
        const QString file = env_->path(name + QStringLiteral(".db"));
        sources_->addSqlite(name, file);
        sources_->addSqliteThroughOdbc(name + QStringLiteral("ODBC"), file);
        auto native = std::make_unique<DBConn>();
        auto odbc = std::make_unique<DBConn>();
        TDBParameters parameters;
        parameters.Alias = name;
        // QVERIFY returns without a value and cannot be used in a function that returns one. A
        // failed connection gives a pair of null pointers instead, which the tests check before
        // they use either.
        if (!native->Connect(parameters)) {
            return {};
        }
        parameters.Alias = name + QStringLiteral("ODBC");
        if (!odbc->Connect(parameters)) {
            return {};
        }
        return {std::move(native), std::move(odbc)};
    }

private slots:
    void initTestCase()
    {
        // One environment serves the whole run, and the data sources need it to exist first.
        env_ = std::make_unique<test::IsolatedEnvironment>();
        sources_ = std::make_unique<test::OdbcDataSources>(*env_);
    }

    void readsAsTheDriverDoes_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::newRow("every declared type") << QStringLiteral("select * from muestra");
        // The aggregates make one row of the four. These columns are expressions, so no declared
        // type is there to tell their type or size.
        QTest::newRow("expressions")
            << QStringLiteral("select count(*), max(a), 'x' || d, a + 1, g * 2, null from muestra");
        // A null is not equal to a null, so the all-null row joins with nothing and the three
        // others each match themselves.
        QTest::newRow("a join with prefixed names")
            << QStringLiteral("select m1.a, m2.d from muestra m1, muestra m2 where m1.a = m2.a");
        // With no value to look at, the column descriptions must come from the statement alone.
        QTest::newRow("no rows") << QStringLiteral("select a, d from muestra where 1 = 0");
        QTest::newRow("a pragma") << QStringLiteral("pragma table_info(muestra)");
    }
    void readsAsTheDriverDoes()
    {
        QFETCH(QString, statement);
        auto [native, odbc] = bothWays();
        QVERIFY(native && odbc);
        // Makes sure the two connections really take different ways; otherwise the comparison
        // below would hold a result against itself.
        QVERIFY(dynamic_cast<sql::SqliteConnection*>(native->ADODB()) != nullptr);
        QVERIFY(dynamic_cast<sql::SqliteConnection*>(odbc->ADODB()) == nullptr);
        test::exec(*native, kTable);
        test::exec(*native, kRows);

        const sql::Result ours = native->ADODB()->execute(statement);
        const sql::Result driver = odbc->ADODB()->execute(statement);
        const QList<Described> ourColumns = describe(ours);
        const QList<Described> driverColumns = describe(driver);
        // The loop below indexes both lists by the same number, so their lengths must agree first.
        QCOMPARE(ourColumns.size(), driverColumns.size());
        for (qsizetype c = 0; c < ourColumns.size(); ++c) {
            // Held in a variable because constData() points into it while the checks run; it names
            // the column that differs.
            const QByteArray which = ourColumns[c].name.toUtf8();
            QVERIFY2(ourColumns[c].name == driverColumns[c].name, which.constData());
            QVERIFY2(ourColumns[c].sqlType == driverColumns[c].sqlType, which.constData());
            QVERIFY2(ourColumns[c].size == driverColumns[c].size, which.constData());
            QVERIFY2(ourColumns[c].wholeNumber == driverColumns[c].wholeNumber, which.constData());
        }
        QCOMPARE(values(ours), values(driver));

        // Read a row at a time as the engine holds it, the same values come back.
        TImpQuery live(*native);
        QStringList streamed;
        sql::eachRowInBlocks(live, {statement}, {}, [&streamed](const TImpQuery& row) {
            // Builds the same flat list as values(), with the same mark for null, so the lists can
            // be compared directly.
            for (int c = 0; c < row.FieldCount(); ++c) {
                const QueryField field = row.Fields(c);
                streamed << (field.IsNull() ? QStringLiteral("<null>") : field.raw());
            }
        });
        QCOMPARE(streamed, values(driver));
    }

    // Bound values are stored and matched as given, through the library and through the driver.
    void bindsAsTheDriverDoes_data()
    {
        QTest::addColumn<QString>("text");
        // A null QString is still a text: it must be stored as an empty one. As an SQL null it
        // would come back as <null>, and the condition t = ? would match no row.
        QTest::newRow("empty") << QString();
        // Spliced into the statement, this text would close the literal and drop a table.
        QTest::newRow("apostrophes") << QStringLiteral("x'); drop table muestra; --");
        // Placeholder signs inside a value must stay text and not ask for further values.
        QTest::newRow("placeholder") << QStringLiteral("? :a $1");
        QTest::newRow("non-ascii") << QStringLiteral("Ñandú € 日本 😀");
        // 6000 characters take 12000 bytes in UTF-8, so a length counted in the wrong unit would
        // cut the text.
        QTest::newRow("long non-ascii") << QString(6000, QChar(u'ñ'));
    }
    void bindsAsTheDriverDoes()
    {
        QFETCH(QString, text);
        auto [native, odbc] = bothWays();
        QVERIFY(native && odbc);
        test::exec(*native, QStringLiteral("create table valores (n integer, t text)"));
        const sql::BoundValues bound{qint64{9007199254740993}, text};
        for (DBConn* db : {native.get(), odbc.get()}) {
            QVERIFY(db->ADODB()->bindsParameters());
            QCOMPARE(db->ADODB()
                         ->execute(QStringLiteral("insert into valores values (?, ?)"), bound)
                         .rowsAffected,
                     1);
        }
        // Both inserts are done before the first reading, so each connection must find two equal
        // rows: its own and the one the other way in wrote.
        for (DBConn* db : {native.get(), odbc.get()}) {
            const sql::Result rows = db->ADODB()->execute(
                QStringLiteral("select n, t from valores where n = ? and t = ?"), bound);
            QCOMPARE(values(rows), (QStringList{QStringLiteral("9007199254740993"), text,
                                                QStringLiteral("9007199254740993"), text}));
        }
        // A value without its placeholder is refused, never dropped.
        QVERIFY_THROWS_EXCEPTION(
            Error, native->ADODB()->execute(QStringLiteral("select ?"), {qint64{1}, text}));
    }

    // Uses only the connection through SQLite's library; the counts expected here are not compared
    // with the driver's.
    void changesAndSeveralStatements()
    {
        auto [native, odbc] = bothWays();
        QVERIFY(native);
        sql::EngineConnection& c = *native->ADODB();
        QCOMPARE(c.execute(kTable).rowsAffected, 0);
        QCOMPARE(c.execute(kRows).rowsAffected, 4);
        // Three of the four rows: the all-null one fails the condition.
        QCOMPARE(
            c.execute(QStringLiteral("update muestra set b = 9 where a is not null")).rowsAffected,
            3);
        // SQLite's own change counter keeps the count of the last insert, update or delete. Read
        // after this statement it would still say 3, so the connection must report 0 itself.
        QCOMPARE(c.execute(QStringLiteral("create index i_muestra on muestra (a)")).rowsAffected,
                 0);
        // The last statement's result is given; each one before it has run.
        const sql::Result last =
            c.execute(QStringLiteral("delete from muestra where a = -5; select count(*) from "
                                     "muestra;  "));
        // Four rows less the one with a = -5. The blanks after the last semicolon must not count
        // as a further statement, whose empty result would replace this one.
        QCOMPARE(values(last), QStringList{QStringLiteral("3")});
        // An unknown table and a misspelt keyword both fail when SQLite prepares the statement,
        // before a row is read.
        QVERIFY_THROWS_EXCEPTION(Error, c.execute(QStringLiteral("select * from nada")));
        QVERIFY_THROWS_EXCEPTION(Error, c.execute(QStringLiteral("selec 1")));
    }

    // Blocks hold the same rows as one whole result, in order, whatever the block boundaries.
    void blocksGiveTheWholeResult_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("none") << 0;
        QTest::newRow("one") << 1;
        QTest::newRow("exactly one block") << 1024;
        // With blocks of 1024 rows this makes two full ones and a last one of 952.
        QTest::newRow("several blocks and a part") << 3000;
    }
    void blocksGiveTheWholeResult()
    {
        QFETCH(int, rows);
        auto [native, odbc] = bothWays();
        QVERIFY(native && odbc);
        test::exec(*native, QStringLiteral("create table filas (id integer, texto varchar(20))"));
        // The recursion starts from 1 whatever the count, so the outer condition is needed for the
        // empty case: with 0 the row x = 1 is made, fails x <= 0, and nothing is inserted. With
        // 3000 it stops after x = 3000.
        test::exec(*native,
                   QStringLiteral("with recursive c(x) as (select 1 union all select x+1 from c "
                                  "where x<%1) insert into filas select x, 'fila ' || x from c "
                                  "where x <= %1")
                       .arg(rows));
        // The reverse of the order of insertion, so rows given in storage order would be noticed.
        const QStringList select{QStringLiteral("select id, texto from filas order by id desc")};
        for (DBConn* db : {native.get(), odbc.get()}) {
            TImpQuery whole(*db);
            QStringList expected;
            sql::eachRow(whole, select, [&expected](const TImpQuery& row) {
                expected << row.Fields(0).AsString() + QLatin1Char('|') + row.Fields(1).AsString();
            });
            QCOMPARE(expected.size(), rows);

            TImpQuery inBlocks(*db);
            QStringList read;
            int described = 0;
            // The first callback gets the columns and the second the rows. A failed check inside
            // either one returns from that callback alone; the test is marked as failed but the
            // reading goes on.
            const qint64 count = sql::eachRowInBlocks(
                inBlocks, select,
                [&described](const std::vector<FieldDef>& columns) {
                    ++described;
                    QCOMPARE(columns.size(), size_t{2});
                },
                [&read](const TImpQuery& row) {
                    // textAt() gives UTF-8 bytes rather than a QString, hence the conversion below
                    // before comparing with AsString().
                    const auto text = row.textAt(1);
                    QVERIFY(text.has_value());
                    QVERIFY(!row.textAt(0).has_value()); // a whole number has no text
                    read << row.Fields(0).AsString() + QLatin1Char('|') +
                                QString::fromUtf8(text->data(),
                                                  static_cast<qsizetype>(text->size()));
                });
            // Once per result and not once per block, and also when there are no rows.
            QCOMPARE(described, 1);
            QCOMPARE(count, qint64{rows});
            QCOMPARE(read, expected);
            // The query is closed after the last block, so its statement holds nothing open in the
            // file.
            QVERIFY(!inBlocks.Active());
        }
    }

    void openingAFile()
    {
        // By path a missing file is a failed connection; a data source creates it unless told not
        // to, as SQLite's driver does.
        DBConn db;
        TDBParameters byPath;
        byPath.Path = env_->path(QStringLiteral("falta.db"));
        QVERIFY(!db.Connect(byPath));
        // A refused opening must not leave an empty file behind, or the next attempt would succeed
        // on it.
        QVERIFY(!QFile::exists(byPath.Path));

        TDBParameters bySource;
        bySource.Alias = QStringLiteral("NUEVA");
        sources_->addSqlite(bySource.Alias, env_->path(QStringLiteral("nueva.db")));
        // The same DBConn is used again after its failed attempt, and once more below while it is
        // connected.
        QVERIFY(db.Connect(bySource));
        QVERIFY(QFile::exists(env_->path(QStringLiteral("nueva.db"))));
        QCOMPARE(db.TipoMotor(), QStringLiteral("SQLITE"));
        QVERIFY(db.dbmsName().contains(QLatin1String("SQLite")));

        bySource.Alias = QStringLiteral("NOCREAR");
        sources_->addUser(bySource.Alias, QStringLiteral("SQLite3"),
                          {{QStringLiteral("Database"), env_->path(QStringLiteral("no.db"))},
                           {QStringLiteral("NoCreat"), QStringLiteral("1")}});
        // The NoCreat attribute of the source reaches the opening: the file is absent, so the
        // connection fails and no file appears.
        QVERIFY(!db.Connect(bySource));
        QVERIFY(!QFile::exists(env_->path(QStringLiteral("no.db"))));
    }
};

// Runs on QCoreApplication, so no display is needed. The moc include below is required because the
// Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSqliteConnection)
#include "test_sqlite_connection.moc"
