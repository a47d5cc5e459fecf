// Two connections on one database, as two workstations share a catalogue; built once per server
// engine (TRAMIDOC_TEST_MARIADB, TRAMIDOC_TEST_POSTGRESQL).
#include "common/error.h"
#include "common/settings_store.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "support/isolated_environment.h"
#include "support/mariadb_server.h"
#include "support/odbc_data_sources.h"
#include "support/postgres_server.h"

#include <QTest>

#include <memory>
#include <type_traits>

using namespace tramidoc;

namespace {

// Gathers the first field of each row as text, in result order; no rows give an empty list. An
// Error from the statement passes through uncaught, which longStatementEndsAtTheQueryTimeout
// relies on.
QStringList column(DBConn& db, const QString& statement)
{
    TImpQuery q(db);
    q.SQL() << statement;
    q.Open();
    QStringList values;
    while (!q.Eof()) {
        values << q.Fields(0).AsString();
        q.Next();
    }
    q.Close();
    return values;
}

// Runs a statement that returns no rows on the connection it is given, so it belongs to whatever
// transaction that connection has open.
void exec(DBConn& db, const QString& statement)
{
    TImpQuery q(db);
    q.SQL() << statement;
    q.ExecSQL();
}

} // namespace

class TestConcurrentAccess : public QObject {
    Q_OBJECT

    std::unique_ptr<test::IsolatedEnvironment> env_;
    // Built from *env_ and declared after it, so it is also destroyed before it.
    std::unique_ptr<test::OdbcDataSources> sources_;
#if defined(TRAMIDOC_TEST_POSTGRESQL)
    // Server type, driver and expected product change together; the rest of the class is written
    // once for both engines.
    std::unique_ptr<test::PostgresServer> server_;
    const QString driver_ = QStringLiteral("PostgreSQL Unicode");
    const QString product_ = QStringLiteral("POSTGRESQL");
#else
    std::unique_ptr<test::MariaDbServer> server_;
    const QString driver_ = QStringLiteral("MariaDB Unicode");
    const QString product_ = QStringLiteral("MYSQL");
#endif

    // Both connections on the server's database, as the same user.
    bool connectBoth(DBConn& first, DBConn& second)
    {
        TDBParameters parameters;
        parameters.Alias = QStringLiteral("COMPARTIDA");
        parameters.Username = QStringLiteral("sysdba");
        parameters.Password = QStringLiteral("quillwort");
        // The second connection is tried only if the first one opens. The product check proves
        // that the alias led to the engine this build is meant for.
        return first.Connect(parameters) && second.Connect(parameters) &&
               first.TipoMotor() == product_;
    }

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<test::IsolatedEnvironment>();
        sources_ = std::make_unique<test::OdbcDataSources>(*env_);
        // decltype(*server_) is a reference to whichever server type was compiled in; stripping
        // the reference gives make_unique the class itself. The password must equal the one
        // connectBoth sends.
        server_ = std::make_unique<std::remove_reference_t<decltype(*server_)>>(
            QStringLiteral("quillwort"));
        QVERIFY2(server_->start(), qPrintable(server_->error()));
        sources_->addUser(QStringLiteral("COMPARTIDA"), driver_, server_->dataSourceAttributes());
    }

    void cleanupTestCase()
    {
        // Torn down in the reverse order of construction, since sources_ was built from *env_.
        server_.reset();
        sources_.reset();
        env_.reset();
    }

    // The database image store rewrites an image's chunks in one transaction: a reader on another
    // connection meanwhile sees the former chunks, whole, never the half-written new ones.
    void readerNeverSeesAnUncommittedRewrite()
    {
        DBConn writer;
        DBConn reader;
        QVERIFY(connectBoth(writer, reader));
        exec(writer, QStringLiteral("drop table if exists SCAN0006"));
        exec(writer, QStringLiteral("create table SCAN0006 (id integer, tipo integer, "
                                    "orden integer, dato1 varchar(200))"));
        exec(writer, QStringLiteral("insert into SCAN0006 (id,tipo,orden,dato1) values "
                                    "(7,0,0,'viejo-0'),(7,0,1,'viejo-1')"));
        const QString chunks =
            QStringLiteral("select dato1 from SCAN0006 where id=7 and tipo=0 order by orden");
        const QStringList before{QStringLiteral("viejo-0"), QStringLiteral("viejo-1")};
        // Shows that the reader sees the starting rows before the writer opens its transaction, so
        // the later comparison means something.
        QCOMPARE(column(reader, chunks), before);

        writer.BeginTransaction();
        exec(writer, QStringLiteral("delete from SCAN0006 where id=7"));
        exec(writer, QStringLiteral("insert into SCAN0006 (id,tipo,orden,dato1) values "
                                    "(7,0,0,'nuevo-0')"));
        // Both the delete and the insert are pending here: the reader must get two old rows, not
        // none and not "nuevo-0". Everything runs on one thread, so a reader that waited for the
        // writer's locks would never reach EndTransaction.
        QCOMPARE(column(reader, chunks), before);
        writer.EndTransaction();
        // The same reader must now see the commit, so its earlier selects must not have left an
        // old snapshot open.
        QCOMPARE(column(reader, chunks), QStringList{QStringLiteral("nuevo-0")});
    }

    // A statement that runs past the setting's limit is cancelled by the driver and raises,
    // instead of holding the program (and its locks) without end.
    void longStatementEndsAtTheQueryTimeout()
    {
#if !defined(TRAMIDOC_TEST_POSTGRESQL)
        QSKIP("MariaDB's ODBC driver takes the query timeout and applies no limit");
#endif
        // The limit is in the settings only while the connections are made and is overwritten
        // before the slow statement, so the case expects a connection to take it when it connects.
        salvo_ini({}, QStringLiteral("BASEDATOS"), QStringLiteral("TIMEOUT_CONSULTA"),
                  QStringLiteral("1"));
        DBConn db;
        DBConn unused;
        QVERIFY(connectBoth(db, unused));
        salvo_ini({}, QStringLiteral("BASEDATOS"), QStringLiteral("TIMEOUT_CONSULTA"), QString());
        // Without a limit the sleep would end normally after sixty seconds and raise nothing,
        // which fails the check.
        QVERIFY_THROWS_EXCEPTION(Error, column(db, QStringLiteral("select pg_sleep(60)")));
        // The connection stays usable afterwards.
        QCOMPARE(column(db, QStringLiteral("select 1")), QStringList{QStringLiteral("1")});
    }
};

// Makes a main with no GUI application. The .moc include after it is needed because a class with
// Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestConcurrentAccess)
#include "test_concurrent_access.moc"
