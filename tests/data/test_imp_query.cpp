// One table of data-layer cases, run once per engine (support/test_engine.h): a throwaway
// PostgreSQL or MariaDB server, or an SQLite file.
#include "common/error.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "data/query_reading.h"
#include "support/fixed_clock.h"
#include "support/isolated_environment.h"
#include "support/mariadb_server.h"
#include "support/odbc_data_sources.h"
#include "support/postgres_server.h"
#include "support/statements.h"
#include "support/test_engine.h"

#include <QScopeGuard>
#include <QTest>

#include <functional>
#include <limits>
#include <memory>

using tramidoc::DBConn;
using tramidoc::TDBParameters;
using tramidoc::TImpQuery;

namespace {

// The value mixes a non-ASCII letter, spaces, a semicolon and braces. In an ODBC connection string
// the semicolon separates attributes and the braces quote a value. The same constant goes to the
// server fixture and to Connect, so on a server engine the login works only if the password
// arrives unaltered by both routes.
const QString kPassword = QStringLiteral("contraseña de prueba;{x}");

} // namespace

// Qt Test runs initTestCase once, init before each test function and each of its data rows, and
// cleanupTestCase at the end. All cases share the one connection in db_, so whatever a test
// changes in the session outlives it unless the test puts it back, while the tables it leaves are
// dropped by the next init or by fillRows. A slot ending in _data supplies rows to the slot of the
// same name, which reads them with QFETCH.
class TestImpQuery : public QObject {
    Q_OBJECT

    std::unique_ptr<tramidoc::test::IsolatedEnvironment> env_;
    std::unique_ptr<tramidoc::test::OdbcDataSources> sources_;
    const tramidoc::test::Engine engine_ = tramidoc::test::testEngine();
    std::unique_ptr<tramidoc::test::PostgresServer> postgres_;
    std::unique_ptr<tramidoc::test::MariaDbServer> mariadb_;
    // The initialiser reads engine_, and members are initialised in the order of their
    // declaration, so this one has to stay below it. Both the fixture table and the "moment" case
    // take the column type from here.
    const QString timestamp_ = engine_ == tramidoc::test::Engine::MariaDb
                                   ? QStringLiteral("datetime")
                                   : QStringLiteral("timestamp");
    std::unique_ptr<DBConn> db_;

    void exec(const QString& statement) { tramidoc::test::exec(*db_, statement); }
    // Meant for drops of tables that may not exist. Only tramidoc::Error is swallowed; any other
    // exception still ends the test. A drop that fails for another reason shows up in the create
    // that follows it.
    void execQuietly(const QString& statement)
    {
        try {
            exec(statement);
        } catch (const tramidoc::Error&) {
        }
    }
    // A fresh table "filas" of those columns holding rows 1..count, fifty to a statement.
    void fillRows(const QString& columns, int count, const std::function<QString(int)>& valuesOf)
    {
        // This table is not in init's list, so it is dropped here. It has to be made anew on each
        // call because the columns differ from one data row to the next.
        execQuietly(QStringLiteral("drop table filas"));
        exec(QStringLiteral("create table filas (") + columns + QLatin1Char(')'));
        // With a count of 257, first takes the values 1, 51, 101, 151, 201 and 251, which gives
        // six inserts, the last holding the seven rows 251 to 257. A count of 0 never enters the
        // loop, so no insert without tuples is sent and the table stays empty.
        for (int first = 1; first <= count; first += 50) {
            QStringList values;
            for (int id = first; id < first + 50 && id <= count; ++id) {
                values << valuesOf(id);
            }
            exec(QStringLiteral("insert into filas values ") + values.join(QLatin1Char(',')));
        }
    }
    QString scalar(const QString& statement) { return tramidoc::test::scalar(*db_, statement); }

private slots:
    // The order matters: the data sources are built on the environment, the alias needs the
    // attributes of a running server, and the connection needs the alias. A failed QVERIFY2
    // returns from here at once, before db_ exists, and Qt Test then runs none of the cases.
    void initTestCase()
    {
        env_ = std::make_unique<tramidoc::test::IsolatedEnvironment>();
        sources_ = std::make_unique<tramidoc::test::OdbcDataSources>(*env_);
        switch (engine_) {
        case tramidoc::test::Engine::PostgreSql: {
            postgres_ = std::make_unique<tramidoc::test::PostgresServer>(kPassword);
            QVERIFY2(postgres_->start(), qPrintable(postgres_->error()));
            // The driver's own per-statement rollback off: the layer must not lean on it.
            auto attributes = postgres_->dataSourceAttributes();
            // After an error inside a transaction, PostgreSQL refuses each further statement until
            // a rollback, or a rollback to a savepoint. With the driver's help switched off here,
            // toleratedFailuresKeepTheTransaction passes only if the data layer recovers by
            // itself.
            attributes.emplace_back(QStringLiteral("Protocol"), QStringLiteral("7.4-0"));
            sources_->addUser(QStringLiteral("PRUEBA"), QStringLiteral("PostgreSQL Unicode"),
                              attributes);
            break;
        }
        case tramidoc::test::Engine::MariaDb:
            mariadb_ = std::make_unique<tramidoc::test::MariaDbServer>(kPassword);
            QVERIFY2(mariadb_->start(), qPrintable(mariadb_->error()));
            sources_->addUser(QStringLiteral("PRUEBA"), QStringLiteral("MariaDB Unicode"),
                              mariadb_->dataSourceAttributes());
            break;
        case tramidoc::test::Engine::Sqlite:
            // SQLite has no server to start. Its database is a file inside the isolated
            // environment, so env_ has to outlive the connection.
            sources_->addSqlite(QStringLiteral("PRUEBA"), env_->path(QStringLiteral("prueba.db")));
            break;
        }
        db_ = std::make_unique<DBConn>();
        TDBParameters params;
        // The alias was registered in capitals and is asked for in lower case, so connecting also
        // shows that the case of the name does not matter.
        params.Alias = QStringLiteral("prueba");
        params.Username = QStringLiteral("sysdba");
        params.Password = kPassword;
        QVERIFY(db_->Connect(params));
        // Guards the whole run: a connection that reached another engine than the one chosen would
        // make the engine-specific cases below test the wrong thing.
        QCOMPARE(db_->TipoMotor(), tramidoc::test::productOf(engine_));
    }

    // Takes things down against the order of their making: the connection goes before the server
    // it talks to, and the data sources before the environment they were built on. Resetting the
    // pointer of a server that was never started does nothing.
    void cleanupTestCase()
    {
        db_.reset();
        postgres_.reset();
        mariadb_.reset();
        sources_.reset();
        env_.reset();
    }

    void init()
    {
        // Besides the tables made below, the list holds those that single tests create, so a test
        // that stopped halfway leaves nothing for the next one. TABLESUPDATE is among them because
        // several cases depend on starting without a stamp table. A test that creates a new table
        // should add its name here.
        for (const char* table : {"valores", "victima", "articulos", "claves", "claves_texto",
                                  "obligatoria", "claves_borde", "TABLESUPDATE"}) {
            execQuietly(QStringLiteral("drop table ") + QLatin1String(table));
        }
        exec(QStringLiteral("create table valores (id integer, texto text, numero float, "
                            "fecha date, marca ") +
             timestamp_ + QLatin1Char(')'));
        // The one row is what the hostile texts try to destroy. Tests count it afterwards and
        // expect 1; had the table been dropped, the count itself would raise an error.
        exec(QStringLiteral("create table victima (id integer)"));
        exec(QStringLiteral("insert into victima (id) values (1)"));
        exec(QStringLiteral("create table articulos (id integer, nombre varchar(40))"));
        exec(QStringLiteral("insert into articulos (id, nombre) values (1, 'uno')"));
        exec(QStringLiteral("insert into articulos (id, nombre) values (2, 'dos')"));
    }

    void hostileTextsStayValues_data()
    {
        // Twelve texts, each run quoted and bound, make 24 rows. The stored column is separate
        // from the text because of the "nul" case: the NUL character is dropped and what follows
        // it is kept, so "antes", NUL, "'; x" comes back as "antes'; x". A value cut at the NUL
        // would fail. In the other rows both columns are equal.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("bound"); // a bound parameter, or a literal StrQuoted wrote
        // Used twice around an "x", this makes a text of 10001 characters. As a literal each
        // apostrophe is doubled, so it grows to 20000 + 1 + 2 = 20003 characters, which exercises
        // long statements as well as long values.
        const QString apostrophes(5000, QLatin1Char('\''));
        const QList<std::pair<const char*, std::pair<QString, QString>>> texts{
            {"empty", {QString(), QString()}},
            {"apostrophe", {QStringLiteral("O'Brien"), QStringLiteral("O'Brien")}},
            {"closing the literal",
             {QStringLiteral("x'); drop table victima; --"),
              QStringLiteral("x'); drop table victima; --")}},
            {"backslash before apostrophe",
             {QStringLiteral("a\\'); drop table victima; --"),
              QStringLiteral("a\\'); drop table victima; --")}},
            {"trailing backslash", {QStringLiteral("a\\"), QStringLiteral("a\\")}},
            {"always true", {QStringLiteral("' or '1'='1"), QStringLiteral("' or '1'='1")}},
            {"nul",
             {QStringLiteral("antes") + QChar(u'\0') + QStringLiteral("'; x"),
              QStringLiteral("antes'; x")}},
            {"markers and escapes",
             {QStringLiteral("? :texto {fn USER()} {d '2024-01-01'} $1 -- /* */ \"q\""),
              QStringLiteral("? :texto {fn USER()} {d '2024-01-01'} $1 -- /* */ \"q\"")}},
            {"line breaks",
             {QStringLiteral("uno\r\ndos\tres\n'"), QStringLiteral("uno\r\ndos\tres\n'")}},
            {"non-ascii", {QStringLiteral("Ñandú € 日本 😀 ’"), QStringLiteral("Ñandú € 日本 😀 ’")}},
            // Read back in pieces that cut a two-byte character in half.
            {"long non-ascii", {QString(6000, QChar(u'ñ')), QString(6000, QChar(u'ñ'))}},
            {"very long",
             {apostrophes + QStringLiteral("x") + apostrophes,
              apostrophes + QStringLiteral("x") + apostrophes}},
        };
        for (const bool bound : {false, true}) {
            for (const auto& [name, text] : texts) {
                QTest::addRow("%s, %s", bound ? "bound" : "quoted", name)
                    << text.first << text.second << bound;
            }
        }
    }

    // Writes the text, finds it again by comparing with the same text, and reads it back, so
    // writing, matching and reading must all agree. The NUL case needs the condition to drop the
    // character just as the insert did, or no row would match.
    void hostileTextsStayValues()
    {
        QFETCH(QString, text);
        QFETCH(QString, stored);
        QFETCH(bool, bound);
        TImpQuery q(*db_);
        if (bound) {
            // The engine's own parameters, not literals written in their place.
            QVERIFY(db_->ADODB()->bindsParameters());
            q.SQL() << QStringLiteral("insert into valores (id, texto)")
                    << QStringLiteral("values (:id, :texto)");
            // The name is given with its colon here and without it in the select below; both forms
            // have to reach the same marker.
            q.ParamByName(QStringLiteral(":id"), 1);
            q.ParamByName(QStringLiteral(":texto"), text);
        } else {
            q.SQL() << QStringLiteral("insert into valores (id, texto)")
                    << QStringLiteral("values (1, ") + q.StrQuoted(text) + QLatin1Char(')');
        }
        q.ExecSQL();

        // Closing discards the parameters, which is why texto is given again for the select. The
        // text is cleared too, since << adds lines to the list and would otherwise extend the
        // insert.
        q.Close();
        q.SQL().clear();
        if (bound) {
            // The lines of the list must reach the engine with white space between them; run
            // together, these two would read "valoreswhere".
            q.SQL() << QStringLiteral("select texto from valores")
                    << QStringLiteral("where texto = :texto");
            q.ParamByName(QStringLiteral("texto"), text);
        } else {
            q.SQL() << QStringLiteral("select texto from valores")
                    << QStringLiteral("where texto = ") + q.StrQuoted(text);
        }
        q.setActive(true);
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(q.FieldByName(QStringLiteral("TEXTO")).AsString(), stored);
        // Shows that no part of the text ran as a statement of its own: victima still exists and
        // still holds its single row.
        QCOMPARE(scalar(QStringLiteral("select count(*) from victima")), QStringLiteral("1"));

        if (bound) {
            // Read a block of rows at a time (on SQLite, row by row), the value binds as well.
            tramidoc::sql::Bindings values;
            // The call stores the value and returns the marker that stands for it, which is
            // spliced into the statement. Statement and bindings therefore have to be passed on
            // together. The empty braces in the call leave out the callback that receives the
            // columns.
            const QString marker = values.add(text);
            QStringList read;
            tramidoc::sql::eachRowInBlocks(
                q, {QStringLiteral("select texto from valores where texto = ") + marker}, values,
                {}, [&read](const TImpQuery& row) { read << row.Fields(0).AsString(); });
            QCOMPARE(read, QStringList{stored});
        }
    }

    // A bound value stays a value without the session settings that make quoting complete: a
    // server where backslashes escape inside literals keeps it as given.
    void boundValuesNeedNoSessionSettings()
    {
        // Both statements are prepared before either runs. On MariaDB the restoring one is built
        // from the mode in force at that moment, so it has to be read before exec(settings)
        // replaces it.
        QString settings;
        QString restore;
        switch (engine_) {
        case tramidoc::test::Engine::PostgreSql:
            settings = QStringLiteral("SET standard_conforming_strings = off");
            restore = QStringLiteral("SET standard_conforming_strings = on");
            break;
        case tramidoc::test::Engine::MariaDb:
            settings = QStringLiteral("SET SESSION sql_mode = ''");
            restore = QStringLiteral("SET SESSION sql_mode = '%1'")
                          .arg(scalar(QStringLiteral("select @@SESSION.sql_mode")));
            break;
        // QSKIP leaves the function here, so the settings are never touched and there is nothing
        // to restore.
        case tramidoc::test::Engine::Sqlite: QSKIP("SQLite gives backslashes no meaning");
        }
        const QString text = QStringLiteral("a\\'); drop table victima; --");
        exec(settings);
        // A failing QCOMPARE returns early, and the guard still runs then. Without it the altered
        // setting would stay in the shared connection and change how later tests read their
        // literals.
        const auto restored = qScopeGuard([&] { exec(restore); });
        TImpQuery q(*db_);
        q.SQL() << QStringLiteral("insert into valores (id, texto) values (:id, :texto)");
        q.ParamByName(QStringLiteral("id"), 1);
        q.ParamByName(QStringLiteral("texto"), text);
        q.ExecSQL();
        q.Close();
        q.SQL() = QStringList{QStringLiteral("select id from valores where texto = :texto")};
        q.ParamByName(QStringLiteral("texto"), text);
        q.Open();
        QCOMPARE(q.RecordCount(), 1);
        QCOMPARE(scalar(QStringLiteral("select texto from valores")), text);
        QCOMPARE(scalar(QStringLiteral("select count(*) from victima")), QStringLiteral("1"));
    }

    // Only a marker outside literals, quoted names and comments takes a value: what the
    // statement says elsewhere stays as written.
    void markersOutsideQuotesTakeValues_data()
    {
        // The expected counts rest on two rows, (1, ':v') and (1, 'otro'), and on the values v =
        // ":v", nv = "otro" and n = 1. Because the value of v looks like its own marker, a
        // statement that replaces too much or too little gives another count or an error.
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("rows");
        QTest::newRow("a marker inside a literal")
            << QStringLiteral("select id from valores where texto = :v and 'a:v' = 'a:v'") << 1;
        QTest::newRow("a literal holding the value")
            << QStringLiteral("select id from valores where texto = ':v'") << 1;
        // The literal reads "it's :v", which differs from ":v", so the first condition holds for
        // both rows and id = 1 keeps both. A scanner that ended the literal at the doubled
        // apostrophe would take the :v inside it for a marker.
        QTest::newRow("a doubled apostrophe")
            << QStringLiteral("select id from valores where 'it''s :v' <> :v and id = :n") << 2;
        // The line break has to survive, because it ends the comment. Without it the condition
        // would be part of the comment and both rows would come back instead of one.
        QTest::newRow("a line comment")
            << QStringLiteral("select id from valores -- :v\nwhere texto = :v") << 1;
        QTest::newRow("a block comment")
            << QStringLiteral("select id from valores /* :v */ where texto = :v") << 1;
        QTest::newRow("a marker twice, in another case")
            << QStringLiteral("select id from valores where texto = :v or texto = :V") << 1;
        // The longest name wins: :nv is one marker with the value "otro", not :n followed by a
        // stray v. Only the second row matches.
        QTest::newRow("a name that begins with another")
            << QStringLiteral("select id from valores where id = :n and texto = :nv") << 1;
        QTest::newRow("a whole number")
            << QStringLiteral("select id from valores where id = :n") << 2;
        // The double colon is PostgreSQL's cast operator. Neither "::text" may be taken for a
        // marker called text, while the :v just before the second cast still takes its value.
        if (engine_ == tramidoc::test::Engine::PostgreSql) {
            QTest::newRow("a cast")
                << QStringLiteral("select id from valores where texto::text = :v::text") << 1;
        }
        // By default MariaDB reads double quotes as a string literal, so the condition would
        // compare the word texto itself with the value rather than the column.
        if (engine_ != tramidoc::test::Engine::MariaDb) {
            QTest::newRow("a quoted name")
                << QStringLiteral("select id from valores where \"texto\" = :v") << 1;
        }
    }

    void markersOutsideQuotesTakeValues()
    {
        QFETCH(QString, statement);
        QFETCH(int, rows);
        exec(QStringLiteral("insert into valores (id, texto) values (1, ':v')"));
        exec(QStringLiteral("insert into valores (id, texto) values (1, 'otro')"));
        TImpQuery q(*db_);
        q.SQL() << statement;
        // All three values are supplied for each statement, though most statements name only some
        // of them. A parameter that the text does not mention must therefore be tolerated.
        q.ParamByName(QStringLiteral("v"), QStringLiteral(":v"));
        q.ParamByName(QStringLiteral("nv"), QStringLiteral("otro"));
        q.ParamByName(QStringLiteral("n"), 1);
        q.setActive(true);
        QCOMPARE(q.RecordCount(), rows);
        // Opening must leave the caller's text alone: the markers are still in it, so the same
        // text can be opened again with other values.
        QCOMPARE(q.SQL().join(QString()), statement);
    }

    // A null string gives an empty literal, not the word NULL, and blanks at the ends are kept.
    // The quotes around the value are part of the result, so callers add none of their own.
    void quotingIsPlain()
    {
        TImpQuery q(*db_);
        QCOMPARE(q.StrQuoted({}), QStringLiteral("''"));
        QCOMPARE(q.StrQuoted(QStringLiteral("it's")), QStringLiteral("'it''s'"));
        QCOMPARE(q.StrQuoted(QStringLiteral(" a ")), QStringLiteral("' a '"));
    }

    void readsValuesByNameAndPosition()
    {
        exec(QStringLiteral("insert into valores (id, texto, numero, fecha, marca) values "
                            "(7, 'siete', 1234.5, '2024-03-15', '2024-03-15 10:20:30')"));
        // Every column but id is left NULL, for the checks on the second row.
        exec(QStringLiteral("insert into valores (id) values (8)"));
        TImpQuery q(*db_);
        q.SQL() << QStringLiteral("select id, texto, numero, fecha, marca from valores")
                << QStringLiteral("order by id");
        q.setActive(true);
        QCOMPARE(q.RecordCount(), 2);
        QStringList names;
        q.GetFieldNames(names);
        // The order must be that of the select list. Case is levelled first, so the test does not
        // depend on how a driver reports the names.
        QCOMPARE(names.join(QLatin1Char(',')).toLower(),
                 QStringLiteral("id,texto,numero,fecha,marca"));
        QCOMPARE(q.FieldByName(QStringLiteral("Id")).AsInteger(), 7);
        QCOMPARE(q.Fields(1).AsString(), QStringLiteral("siete"));
        QCOMPARE(q.FieldByName(QStringLiteral("numero")).AsFloat(), 1234.5);
        QCOMPARE(q.FieldByName(QStringLiteral("fecha")).AsDateTime().date(), QDate(2024, 3, 15));
        QCOMPARE(q.FieldByName(QStringLiteral("marca")).AsDateTime(),
                 QDateTime(QDate(2024, 3, 15), QTime(10, 20, 30)));
        QVERIFY(!q.Eof());
        q.Next();
        q.setActive(true); // already open on this text: keeps its place
        QCOMPARE(q.FieldByName(QStringLiteral("id")).AsInteger(), 8);
        QVERIFY(q.FieldByName(QStringLiteral("texto")).IsNull());
        // A NULL reads as 0 through AsInteger, so a caller that has to tell the two apart must ask
        // IsNull first.
        QCOMPARE(q.FieldByName(QStringLiteral("numero")).AsInteger(), 0);
        q.Next();
        QVERIFY(q.Eof());
        QVERIFY_THROWS_EXCEPTION(tramidoc::Error, q.FieldByName(QStringLiteral("nada")));
        // The exception macro only shows that the call throws. The call is repeated by hand to get
        // at the message, which must name the field exactly as the caller wrote it.
        try {
            static_cast<void>(q.FieldByName(QStringLiteral("nada")));
        } catch (const tramidoc::Error& e) {
            // The error box shows it as it is.
            QCOMPARE(QString::fromUtf8(e.what()),
                     QStringLiteral("La consulta no tiene el campo 'nada'"));
        }

        q.setActive(false);
        q.SQL().clear();
        q.SQL() << QStringLiteral("select id from valores where id < 0");
        q.setActive(true);
        // An empty result is at its end from the start, yet its columns are known: asking for id
        // finds the field and gives NULL, whereas an unknown name would throw.
        QVERIFY(q.Eof());
        QCOMPARE(q.RecordCount(), 0);
        QVERIFY(q.FieldByName(QStringLiteral("id")).IsNull());
    }

    // Names are compared without regard to case. The list must leave out the engine's own
    // catalogue tables, two of which are checked by name.
    void listsUserTables()
    {
        QStringList tables;
        db_->GetTableNames(tables);
        for (const QString& table : {QStringLiteral("valores"), QStringLiteral("articulos")}) {
            QVERIFY2(tables.contains(table, Qt::CaseInsensitive), qPrintable(tables.join(u',')));
        }
        QVERIFY(!tables.contains(QStringLiteral("pg_class"), Qt::CaseInsensitive));
        QVERIFY(!tables.contains(QStringLiteral("sqlite_master"), Qt::CaseInsensitive));
    }

    // Both routes must raise: ExecSQL for a statement without rows and setActive for a select.
    // After a failed open the query has to report itself closed, so a caller does not go on
    // reading from it.
    void engineErrorsRaise()
    {
        TImpQuery q(*db_);
        q.SQL() << QStringLiteral("insert into no_existe (id) values (1)");
        QVERIFY_THROWS_EXCEPTION(tramidoc::Error, q.ExecSQL());
        q.SQL().clear();
        q.SQL() << QStringLiteral("select * from no_existe");
        QVERIFY_THROWS_EXCEPTION(tramidoc::Error, q.setActive(true));
        QVERIFY(!q.Active());
    }

    void textParametersAreBoundAndLostAtClose()
    {
        exec(QStringLiteral("insert into valores (id, texto) values (1, 'a:b')"));
        TImpQuery q(*db_);
        // The values are set before there is any text, so a parameter does not need its marker to
        // exist yet. The name is matched without regard to case: "nombre" fills :NOMBRE. Its value
        // contains ":otro", so replacing markers in the text one after the other would paste the
        // second value inside the first.
        q.ParamByName(QStringLiteral("nombre"), QStringLiteral("a:otro"));
        q.ParamByName(QStringLiteral("otro"), QStringLiteral("') or 1=1 --"));
        q.SQL() << QStringLiteral("select id from valores where texto = :NOMBRE or texto = :otro");
        q.setActive(true);
        // Neither value changes the statement, nor pulls the other one in.
        QCOMPARE(q.RecordCount(), 0);
        QCOMPARE(q.SQL().join(QString()),
                 QStringLiteral("select id from valores where texto = :NOMBRE or texto = :otro"));

        q.setActive(false);
        q.SQL().clear();
        q.SQL() << QStringLiteral("select id from valores where texto = :valor");
        // The counterpart of the check above: a value with a colon in it still finds the row that
        // holds exactly that text.
        q.ParamByName(QStringLiteral("valor"), QStringLiteral("a:b"));
        q.setActive(true);
        QCOMPARE(q.RecordCount(), 1);

        // A parameter added before a close is gone at the next open.
        q.setActive(false);
        q.SQL().clear();
        q.SQL() << QStringLiteral("select id from valores where texto = :valor");
        q.ParamByName(QStringLiteral("valor"), QStringLiteral("a:b"));
        q.Close();
        QVERIFY(q.Parameters().isEmpty());
        // Opening with a marker that has no value may raise or not, depending on the engine, and
        // both are accepted. What is checked is that the statement keeps its marker and that
        // nothing of the old value was written into it.
        try {
            q.setActive(true);
        } catch (const tramidoc::Error&) {
        }
        QCOMPARE(q.SQL().join(QString()),
                 QStringLiteral("select id from valores where texto = :valor"));
    }

    // A key of 0 asks for the next free one; any other key asks for that very one. Either way
    // ProximoCodigo inserts a row with the key, and this row is the reservation, so the column
    // must be able to refuse duplicates and the other columns must accept being left out.
    void reservesKeys()
    {
        exec(QStringLiteral("create table claves (id integer not null primary key, dato "
                            "varchar(10))"));
        TImpQuery q(*db_);
        // In an empty table the first key is 1. The count that follows shows that the row is
        // really there and not merely computed, which is why the next call gives 2.
        QCOMPARE(q.ProximoCodigo(QStringLiteral("claves"), 0, QStringLiteral("id")), 1);
        QCOMPARE(scalar(QStringLiteral("select count(*) from claves where id = 1")),
                 QStringLiteral("1"));
        QCOMPARE(q.ProximoCodigo(QStringLiteral("claves"), 0, QStringLiteral("id")), 2);
        // A given key replaces whatever row held it.
        QCOMPARE(q.ProximoCodigo(QStringLiteral("claves"), 2, QStringLiteral("id")), 2);
        QCOMPARE(scalar(QStringLiteral("select count(*) from claves")), QStringLiteral("2"));

        // Keys kept as text: the largest ("9") is not the last taken ("10"), as when another
        // program inserted the next key first; the reservation moves past it.
        exec(QStringLiteral("create table claves_texto (clave varchar(10) not null primary key)"));
        exec(QStringLiteral("insert into claves_texto (clave) values ('9')"));
        exec(QStringLiteral("insert into claves_texto (clave) values ('10')"));
        // As text "9" sorts after "10", so the largest key is 9 and the first candidate is 10. The
        // primary key refuses it, and the next try, 11, is free.
        QCOMPARE(q.ProximoCodigo(QStringLiteral("claves_texto"), 0, QStringLiteral("clave")), 11);

        // A refusal that no key cures ends with the engine's error.
        exec(QStringLiteral("create table obligatoria (id integer, dato varchar(5) not null)"));
        // The insert fills only the key, and dato accepts no NULL and has no default, so it fails
        // whatever number is tried. The search for a free key has to tell this from a collision,
        // or it would go on trying; the count shows that no row was left.
        QVERIFY_THROWS_EXCEPTION(tramidoc::Error, q.ProximoCodigo(QStringLiteral("obligatoria"), 0,
                                                                  QStringLiteral("id")));
        QCOMPARE(scalar(QStringLiteral("select count(*) from obligatoria")), QStringLiteral("0"));
    }

    void keysAtTheColumnsEdge_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("highest");
        QTest::addColumn<bool>("refused"); // the key after 2147483647
        // Stands for "no limit from the caller". The integer row then tests the column's own
        // range, while the last row gives a bigint column the limit 2147483647 and must be refused
        // by that limit, although the column could hold more.
        const qint64 any = std::numeric_limits<qint64>::max();
        // SQLite keeps every integer in 64 bits; the servers' integer holds 32.
        const bool narrow = tramidoc::test::testEngine() != tramidoc::test::Engine::Sqlite;
        QTest::newRow("integer column") << "integer" << any << narrow;
        QTest::newRow("bigint column") << "bigint" << any << false;
        QTest::newRow("bigint column, 32-bit values") << "bigint" << qint64{2147483647} << true;
    }

    // The key after the 32-bit edge is reserved whole where the column holds it, and refused,
    // with no row left, where it does not: never wrapped.
    void keysAtTheColumnsEdge()
    {
        QFETCH(QString, type);
        QFETCH(qint64, highest);
        QFETCH(bool, refused);
        exec(QStringLiteral("create table claves_borde (id %1 not null primary key)").arg(type));
        // One below the 32-bit edge, so the first reservation gives 2147483647, still allowed in
        // each case, and only the second has to cross it.
        exec(QStringLiteral("insert into claves_borde (id) values (2147483646)"));
        TImpQuery q(*db_);
        const QString table = QStringLiteral("claves_borde");
        const QString key = QStringLiteral("id");
        QCOMPARE(q.ProximoCodigo(table, 0, key, highest), qint64{2147483647});
        if (!refused) {
            // The expected values are qint64 because 2147483648 does not fit a 32-bit int. Reading
            // max(id) back shows that the stored key is whole as well as the returned one.
            QCOMPARE(q.ProximoCodigo(table, 0, key, highest), qint64{2147483648});
            QCOMPARE(scalar(QStringLiteral("select max(id) from claves_borde")),
                     QStringLiteral("2147483648"));
            return;
        }
        try {
            q.ProximoCodigo(table, 0, key, highest);
            QFAIL("a key past the edge was reserved");
        } catch (const tramidoc::Error& e) {
            // The message is the same whether the column or the caller's limit refused the key,
            // and it names the table, the column and the last key allowed.
            QCOMPARE(e.message(), QStringLiteral("No quedan códigos libres en claves_borde: la "
                                                 "columna id admite hasta 2147483647"));
        }
        // The two rows are the one inserted above, 2147483646, and the reservation of 2147483647.
        // The refused attempt added none.
        QCOMPARE(scalar(QStringLiteral("select count(*) from claves_borde")), QStringLiteral("2"));
    }

    void stampsChangedTables_data()
    {
        // An empty second column means that no stamp is expected. Stamps carry the table name in
        // capitals even though the statements write it in small letters.
        QTest::addColumn<QStringList>("statement");
        QTest::addColumn<QString>("stamped");
        // The table name must be found in spite of repeated blanks, a tab and a statement split
        // over two lines.
        QTest::newRow("update over two lines")
            << QStringList{QStringLiteral("update   articulos  set  nombre = 'x'"),
                           QStringLiteral("where\t id  =  1")}
            << QStringLiteral("ARTICULOS");
        QTest::newRow("lower-case delete")
            << QStringList{QStringLiteral("delete from articulos where id = 2")}
            << QStringLiteral("ARTICULOS");
        QTest::newRow("insert") << QStringList{QStringLiteral(
                                       "insert into articulos (id) values (3)")}
                                << QStringLiteral("ARTICULOS");
        // A change to the stamp table must not be stamped in turn. The inserted row has no
        // vigencia, so the query in the test leaves it out and counts 0.
        QTest::newRow("insert into the stamps")
            << QStringList{QStringLiteral("insert into TABLESUPDATE (tabla) values ('OTRA')")}
            << QString();
        QTest::newRow("select") << QStringList{QStringLiteral("select * from articulos")}
                                << QString();
    }

    void stampsChangedTables()
    {
        QFETCH(QStringList, statement);
        QFETCH(QString, stamped);
        const QDateTime moment(QDate(2024, 3, 15), QTime(10, 20, 30, 45));
        // Stamps are compared with an exact text, so the clock has to be fixed before the first
        // call that may read the time.
        tramidoc::test::FixedClock clock(moment);
        TImpQuery q(*db_);
        q.setValidarUpdate(true);
        // The call is needed because init dropped the table, and the delete that follows removes
        // whatever it may have stored. Any stamp found later therefore comes from the statement
        // under test.
        QVERIFY(!q.Datos_Vigentes(QStringLiteral("PREVIA"))); // creates the stamp table
        exec(QStringLiteral("delete from TABLESUPDATE"));

        q.Close();
        q.SQL() = statement;
        q.ExecSQL();
        TImpQuery check(*db_);
        check.SQL() << QStringLiteral("select tabla, vigencia from TABLESUPDATE")
                    << QStringLiteral("where vigencia is not null");
        check.setActive(true);
        if (stamped.isEmpty()) {
            QCOMPARE(check.RecordCount(), 0);
        } else {
            QCOMPARE(check.RecordCount(), 1);
            QCOMPARE(check.FieldByName(QStringLiteral("tabla")).AsString(), stamped);
            // Year, month, day, hour, minute, second and three digits of milliseconds, without
            // separators: 2024-03-15 10:20:30 and 45 ms give 20240315 102030 045 run together. The
            // fixed width makes the order of the texts the order of the moments.
            QCOMPARE(check.FieldByName(QStringLiteral("vigencia")).AsString(),
                     QStringLiteral("20240315102030045"));
        }
    }

    void stampsFollowChanges()
    {
        tramidoc::test::FixedClock clock(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        TImpQuery reader(*db_);
        reader.setValidarUpdate(true);
        // No stamp table: it is made, and the copy counts as stale.
        QVERIFY(!reader.Datos_Vigentes(QStringLiteral("ARTICULOS")));
        QCOMPARE(scalar(QStringLiteral("select count(*) from TABLESUPDATE")), QStringLiteral("0"));
        // No row yet: one is stored with a newer moment, so stale once more.
        clock.advance(1000);
        QVERIFY(!reader.Datos_Vigentes(QStringLiteral("ARTICULOS")));
        // The clock counts milliseconds, so advancing 10:00 by 1000 gives 10:00:01.000. The reader
        // now holds the moment it stored, and asking again with nothing changed answers that its
        // copy is current.
        QCOMPARE(reader.LastUpdate(), QStringLiteral("20240315100001000"));
        QVERIFY(reader.Datos_Vigentes(QStringLiteral("ARTICULOS")));

        clock.advance(1000);
        TImpQuery writer(*db_);
        writer.setValidarUpdate(true);
        writer.SQL() << QStringLiteral("update articulos set nombre = 'otro'");
        // The update is stamped one second after the moment the reader remembers. The reader is
        // told once that its copy is stale and takes over the new moment in the same call, so the
        // second question is answered with true. A caller must reload on the first false, for it
        // is not repeated.
        writer.ExecSQL();
        QVERIFY(!reader.Datos_Vigentes(QStringLiteral("ARTICULOS")));
        QVERIFY(reader.Datos_Vigentes(QStringLiteral("ARTICULOS")));

        TImpQuery off(*db_);
        // Without setValidarUpdate the check is off and any copy counts as current. With it on, an
        // empty table name counts as stale.
        QVERIFY(off.Datos_Vigentes(QStringLiteral("ARTICULOS")));
        QVERIFY(!reader.Datos_Vigentes(QString()));
    }

    // EndTransaction is the one that commits. The first insert is undone, leaving 1 row; the
    // second is kept, leaving ids 1 and 3.
    void transactionsCommitOrRollBack()
    {
        db_->BeginTransaction();
        exec(QStringLiteral("insert into victima (id) values (2)"));
        db_->RollbackTransaction();
        QCOMPARE(scalar(QStringLiteral("select count(*) from victima")), QStringLiteral("1"));

        db_->BeginTransaction();
        exec(QStringLiteral("insert into victima (id) values (3)"));
        db_->EndTransaction();
        QCOMPARE(scalar(QStringLiteral("select count(*) from victima")), QStringLiteral("2"));
    }

    // A reservation that collides and a stamp row that exists fail on the way; the rest of the
    // transaction must still commit.
    void toleratedFailuresKeepTheTransaction()
    {
        // The same keys as in reservesKeys, so that the reservation inside the transaction first
        // tries 10 and fails before it gets 11.
        exec(QStringLiteral("create table claves_texto (clave varchar(10) not null primary key)"));
        exec(QStringLiteral("insert into claves_texto (clave) values ('9')"));
        exec(QStringLiteral("insert into claves_texto (clave) values ('10')"));
        tramidoc::test::FixedClock clock(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        TImpQuery q(*db_);
        q.setValidarUpdate(true);
        // Two calls are needed before the transaction: the first makes the stamp table, the second
        // stores the row for ARTICULOS. The update below then meets an existing stamp row.
        QVERIFY(!q.Datos_Vigentes(QStringLiteral("ARTICULOS")));
        clock.advance(1000);
        QVERIFY(!q.Datos_Vigentes(QStringLiteral("ARTICULOS"))); // stores the row

        db_->BeginTransaction();
        QCOMPARE(q.ProximoCodigo(QStringLiteral("claves_texto"), 0, QStringLiteral("clave")), 11);
        q.Close();
        q.SQL().clear();
        q.SQL() << QStringLiteral("update articulos set nombre = 'cambiado' where id = 1");
        q.ExecSQL();
        db_->EndTransaction();

        // Three keys, 9, 10 and 11, and the changed name show that both pieces of work were
        // committed despite the failures between them.
        QCOMPARE(scalar(QStringLiteral("select count(*) from claves_texto")), QStringLiteral("3"));
        QCOMPARE(scalar(QStringLiteral("select nombre from articulos where id = 1")),
                 QStringLiteral("cambiado"));
    }

    // Each value in many rows, so that it is read from every position of a block of rows;
    // the texts longer than any buffer a driver is given for a row come back whole.
    void readsValuesOfEveryKindInManyRows_data()
    {
        // This runs after initTestCase, so db_ is already connected and can decide which
        // engine-specific rows to add. The marker "<null>" keeps a NULL apart from the empty text
        // of the second row, since the two could otherwise both read as an empty string.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QString>("text"); // AsString of what comes back; "<null>" for NULL
        // 3003 characters, but 6003 bytes in UTF-8 because ñ takes two. A buffer measured in
        // characters would be too short for it.
        const QString longText = QString(3000, QChar(u'ñ')) + QStringLiteral("fin");
        const QString veryLong = QString(20000, QLatin1Char('x')) + QStringLiteral("€");
        QTest::newRow("null text")
            << QStringLiteral("varchar(10)") << QStringLiteral("NULL") << QStringLiteral("<null>");
        QTest::newRow("empty text")
            << QStringLiteral("varchar(10)") << QStringLiteral("''") << QString();
        // The declared size counts characters, and this text has 9 of them. In UTF-8 they take 16
        // bytes, so ten bytes of room would cut the value.
        QTest::newRow("non-ascii") << QStringLiteral("varchar(10)") << QStringLiteral("'ñandú € 😀'")
                                   << QStringLiteral("ñandú € 😀");
        QTest::newRow("long non-ascii")
            << QStringLiteral("varchar(4000)") << QLatin1Char('\'') + longText + QLatin1Char('\'')
            << longText;
        QTest::newRow("very long text")
            << QStringLiteral("text") << QLatin1Char('\'') + veryLong + QLatin1Char('\'')
            << veryLong;
        QTest::newRow("negative integer")
            << QStringLiteral("integer") << QStringLiteral("-2147483647")
            << QStringLiteral("-2147483647");
        // This is 2^53 + 1, the first whole number a double cannot hold. Passing through floating
        // point on the way would bring it back as 9007199254740992.
        QTest::newRow("big integer")
            << QStringLiteral("bigint") << QStringLiteral("9007199254740993")
            << QStringLiteral("9007199254740993");
        QTest::newRow("smallest big integer")
            << QStringLiteral("bigint") << QStringLiteral("-9223372036854775808")
            << QStringLiteral("-9223372036854775808");
        QTest::newRow("null integer")
            << QStringLiteral("integer") << QStringLiteral("NULL") << QStringLiteral("<null>");
        QTest::newRow("null big integer")
            << QStringLiteral("bigint") << QStringLiteral("NULL") << QStringLiteral("<null>");
        QTest::newRow("float") << QStringLiteral("float") << QStringLiteral("-1234.5")
                               << QStringLiteral("-1234.5");
        QTest::newRow("date") << QStringLiteral("date") << QStringLiteral("'2024-03-15'")
                              << QStringLiteral("15/03/2024");
        QTest::newRow("moment") << timestamp_ << QStringLiteral("'2024-03-15 10:20:30'")
                                << QStringLiteral("15/03/2024 10:20:30");
        if (db_->TipoMotor() == QLatin1String("SQLITE")) {
            // SQLite keeps a text longer than the declared size.
            QTest::newRow("longer than declared")
                << QStringLiteral("varchar(5)") << QLatin1Char('\'') + longText + QLatin1Char('\'')
                << longText;
        }
        // 2^64 - 1 only comes back whole if the unsigned column is not read into a signed 64-bit
        // number.
        if (db_->TipoMotor() == QLatin1String("MYSQL")) {
            // More than a signed 64-bit integer holds.
            QTest::newRow("largest unsigned big integer")
                << QStringLiteral("bigint unsigned") << QStringLiteral("18446744073709551615")
                << QStringLiteral("18446744073709551615");
        }
        if (db_->TipoMotor() == QLatin1String("POSTGRESQL")) {
            // The driver declares a size for a varchar without one, and the text goes past it.
            QTest::newRow("longer than the driver says")
                << QStringLiteral("varchar") << QLatin1Char('\'') + longText + QLatin1Char('\'')
                << longText;
        }
    }

    void readsValuesOfEveryKindInManyRows()
    {
        QFETCH(QString, column);
        QFETCH(QString, literal);
        QFETCH(QString, text);
        constexpr int kRows = 300;
        // The column after the tested one shows whether a long or NULL value disturbs its
        // neighbour. In the template %1 is filled twice with the id and %2 with the literal: id 7
        // and NULL give (7, NULL, 'd7').
        fillRows(
            QStringLiteral("id integer, v ") + column + QStringLiteral(", despues varchar(10)"),
            kRows,
            [&literal](int id) { return QStringLiteral("(%1, %2, 'd%1')").arg(id).arg(literal); });
        TImpQuery q(*db_);
        q.SQL() << QStringLiteral("select id, v, despues from filas order by id");
        q.setActive(true);
        QCOMPARE(q.RecordCount(), kRows);
        // The row moves on together with id, so a skipped, repeated or misplaced row shows at once
        // as a difference between the two.
        for (int id = 1; id <= kRows; ++id, q.Next()) {
            QVERIFY(!q.Eof());
            QCOMPARE(q.Fields(0).AsInteger(), id);
            const tramidoc::QueryField value = q.FieldByName(QStringLiteral("v"));
            QCOMPARE(value.IsNull() ? QStringLiteral("<null>") : value.AsString(), text);
            QCOMPARE(q.Fields(2).AsString(), QStringLiteral("d") + QString::number(id));
        }
        QVERIFY(q.Eof());
    }

    // Results around and across the size of one block of rows, read whole and in blocks; every
    // third value is NULL.
    void readsEveryRowWhateverTheCount_data()
    {
        QTest::addColumn<int>("rows");
        // The counts sit just below, at and just above 256 and 1024, where an error of one in
        // filling or changing blocks would lose or repeat a row. 0 and 1 cover the empty and the
        // smallest result.
        for (const int rows : {0, 1, 255, 256, 257, 1000, 1024, 1025, 3000}) {
            QTest::addRow("%d rows", rows) << rows;
        }
    }

    void readsEveryRowWhateverTheCount()
    {
        QFETCH(int, rows);
        fillRows(QStringLiteral("id integer, nombre varchar(20)"), rows, [](int id) {
            return id % 3 == 0 ? QStringLiteral("(%1, NULL)").arg(id)
                               : QStringLiteral("(%1, 'fila %1')").arg(id);
        });
        TImpQuery q(*db_);
        q.SQL() << QStringLiteral("select id, nombre from filas order by id");
        q.setActive(true);
        QCOMPARE(q.RecordCount(), rows);
        // Rows are counted while walking, independently of RecordCount, so the final comparison
        // also catches a loop that ends too early or too late.
        int id = 0;
        for (; !q.Eof(); q.Next()) {
            ++id;
            QCOMPARE(q.Fields(0).AsInteger(), id);
            QCOMPARE(q.Fields(1).IsNull(), id % 3 == 0);
            if (id % 3 != 0) {
                QCOMPARE(q.Fields(1).AsString(), QStringLiteral("fila ") + QString::number(id));
            }
        }
        QCOMPARE(id, rows);

        int read = 0;
        bool described = false;
        // The query is still open from the first reading; this call runs its own statement on it,
        // hands each row to the callback, returns the number of rows and leaves the query closed.
        const qint64 count = tramidoc::sql::eachRowInBlocks(
            q, {QStringLiteral("select id, nombre from filas order by id")},
            [&described](const std::vector<tramidoc::FieldDef>& columns) {
                described = columns.size() == 2;
            },
            [&read](const TImpQuery& row) {
                ++read;
                // A failing QCOMPARE in here returns from the lambda only. The failure is
                // recorded, but reading goes on with the next row.
                QCOMPARE(row.wholeAt(0), read);
                // The text comes as UTF-8 bytes, or as no value for NULL, so it is decoded with
                // its explicit size and the check for a value comes first.
                const auto name = row.textAt(1);
                QCOMPARE(name.has_value(), read % 3 != 0);
                if (name) {
                    QCOMPARE(QString::fromUtf8(name->data(), static_cast<qsizetype>(name->size())),
                             QStringLiteral("fila ") + QString::number(read));
                }
            });
        // The columns are announced even when there are no rows, as the case of 0 rows requires.
        QVERIFY(described);
        QCOMPARE(count, qint64{rows});
        QCOMPARE(read, rows);
        QVERIFY(!q.Active());
    }

    void datesFromCatalogueText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("date") << QStringLiteral("20240315") << QDate(2024, 3, 15);
        // Text that is no date gives zeroDate() rather than an error, so callers compare with that
        // value. The rows below cover the ways to fail: no text, too few digits, a letter O in
        // place of a zero, and eight digits that name 30 February.
        QTest::newRow("empty") << QString() << TImpQuery::zeroDate();
        QTest::newRow("short") << QStringLiteral("202403") << TImpQuery::zeroDate();
        QTest::newRow("letters") << QStringLiteral("2024O315") << TImpQuery::zeroDate();
        QTest::newRow("no such day") << QStringLiteral("20240230") << TImpQuery::zeroDate();
    }

    void datesFromCatalogueText()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        QCOMPARE(TImpQuery::strYYYYMMDDtodate(text), date);
    }
};

// The guiless form creates a QCoreApplication, so the tests need no display. The moc include after
// it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestImpQuery)
#include "test_imp_query.moc"
