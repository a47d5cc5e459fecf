// Two connections on one database, as two workstations share a catalogue; run once per server
// engine (support/test_engine.h).
#include "common/error.h"
#include "common/settings_store.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "support/engine_database.h"
#include "support/statements.h"

#include <QTest>

#include <memory>

using namespace tramidoc;
using tramidoc::test::exec;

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

} // namespace

class TestConcurrentAccess : public QObject {
    Q_OBJECT

    std::unique_ptr<test::EngineDatabases> engine_;
    QString shared_; // the data source of the one database

    // Both connections on the server's database, as the same user.
    bool connectBoth(DBConn& first, DBConn& second)
    {
        TDBParameters parameters;
        parameters.Alias = shared_;
        parameters.Username = QStringLiteral("sysdba");
        parameters.Password = test::EngineDatabases::password();
        return first.Connect(parameters) && second.Connect(parameters) &&
               first.TipoMotor() == test::EngineDatabases::product();
    }

private slots:
    void initTestCase()
    {
        engine_ = std::make_unique<test::EngineDatabases>();
        QVERIFY2(engine_->start(), qPrintable(engine_->error()));
        shared_ = engine_->freshDataSource();
        QVERIFY(!shared_.isEmpty());
    }

    void cleanupTestCase() { engine_.reset(); }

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
        if (test::testEngine() != test::Engine::PostgreSql) {
            QSKIP("Only PostgreSQL's driver applies it; MariaDB's takes the timeout and sets none");
        }
        salvo_ini({}, QStringLiteral("BASEDATOS"), QStringLiteral("TIMEOUT_CONSULTA"),
                  QStringLiteral("1"));
        DBConn db;
        DBConn unused;
        QVERIFY(connectBoth(db, unused));
        salvo_ini({}, QStringLiteral("BASEDATOS"), QStringLiteral("TIMEOUT_CONSULTA"), QString());
        QVERIFY_THROWS_EXCEPTION(Error, column(db, QStringLiteral("select pg_sleep(60)")));
        // The connection stays usable afterwards.
        QCOMPARE(column(db, QStringLiteral("select 1")), QStringList{QStringLiteral("1")});
    }
};

// Makes a main with no GUI application. The .moc include after it is needed because a class with
// Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TestConcurrentAccess)
#include "test_concurrent_access.moc"
