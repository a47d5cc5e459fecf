/*
 * Checks DBConn and TImpQuery against ODBC data sources that the suite registers itself, from
 * naming the product to running statements on a copied Access file. initTestCase builds one
 * environment and one set of source lists; the cases add their own names to it, fill the
 * parameters through withAlias and compare what the connection reports after a good or a failed
 * attempt. Only BUENA is shared between cases, so the others do not depend on the order in which
 * they run. Tables of rows come from the functions ending in _data and reach the test through
 * QFETCH.
 */
#include "common/error.h"
#include "data/data_sources.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "support/isolated_environment.h"
#include "support/odbc_data_sources.h"

#include <QFile>
#include <QTest>

#include <memory>

using tramidoc::DBConn;
using tramidoc::TDBAccess;
using tramidoc::TDBParameters;

namespace {

// The path hangs from an environment variable. Unset, it reads as empty, the path starts at the
// root and copyOfAccessSample stops the program.
QString accessSample()
{
    return qEnvironmentVariable("TRAMIDOC_SOURCE_DIR") +
           QStringLiteral("/../shared/fixtures/access-sample.mdb");
}

// The read-only fixture copied where the test may open it.
QString copyOfAccessSample(const tramidoc::test::IsolatedEnvironment& env, const QString& name)
{
    const QString target = env.path(name);
    // QFile::copy does not overwrite, so each caller needs a target name not used before in this
    // environment. qFatal ends the whole run: QVERIFY cannot be used in a function that returns a
    // value.
    if (!QFile::copy(accessSample(), target)) {
        qFatal("cannot copy %s", qPrintable(accessSample()));
    }
    // QFile::copy carries the permissions over too, so the copy of a read-only file would be
    // read-only without this.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

// Tipo and Path keep their defaults; a case that needs another kind or a database file sets them
// on the returned value.
TDBParameters withAlias(const QString& alias)
{
    TDBParameters p;
    p.Alias = alias;
    p.Username = QStringLiteral("sysdba");
    p.Password = QStringLiteral("secreta");
    return p;
}

} // namespace

// The driver manager keeps the first ODBCSYSINI it sees and caches each data source's entries
// for a while, so the suite shares one set of lists and every case uses names of its own.
class TestDbConn : public QObject {
    Q_OBJECT

    std::unique_ptr<tramidoc::test::IsolatedEnvironment> env_;
    // Built from *env_ and therefore declared after it: members are destroyed in reverse order, so
    // the lists go before the environment.
    std::unique_ptr<tramidoc::test::OdbcDataSources> sources_;

private slots:
    void initTestCase()
    {
        env_ = std::make_unique<tramidoc::test::IsolatedEnvironment>();
        sources_ = std::make_unique<tramidoc::test::OdbcDataSources>(*env_);
        // BUENA is the source known to open; the cases on failed connects and refused kinds use it
        // as their good counterpart.
        sources_->addSqlite(QStringLiteral("BUENA"), env_->path(QStringLiteral("buena.db")));
    }

    void cleanupTestCase()
    {
        // Reverse order of creation, since the lists were built on the environment.
        sources_.reset();
        env_.reset();
    }

    void productFromDriverDescription_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("product");
        QTest::newRow("access") << QStringLiteral("Microsoft Access Driver (*.mdb)")
                                << QStringLiteral("ACCESS");
        // Holds both "Access" and "dBASE"; dBASE has to win, or the row would give ACCESS.
        QTest::newRow("access and dbase")
            << QStringLiteral("Microsoft Access dBASE Driver") << QStringLiteral("DBF");
        // Mixed case with letters stuck to both ends: the product is found inside the text,
        // whatever its case.
        QTest::newRow("sql server anywhere")
            << QStringLiteral("xx sql serverYY") << QStringLiteral("SQLSERVER");
        QTest::newRow("adaptive") << QStringLiteral("Adaptive Server Anywhere")
                                  << QStringLiteral("SYBASE");
        QTest::newRow("sqlite") << QStringLiteral("SQLite3") << QStringLiteral("SQLITE");
        QTest::newRow("postgresql")
            << QStringLiteral("PostgreSQL Unicode") << QStringLiteral("POSTGRESQL");
        QTest::newRow("mariadb") << QStringLiteral("MariaDB Unicode") << QStringLiteral("MYSQL");
        // The name has no "Access" in it, yet this driver reads Access files and must give the
        // same product.
        QTest::newRow("mdbtools") << QStringLiteral("MDBTools") << QStringLiteral("ACCESS");
        // An unknown driver gives an empty product, not a guess and not an error; so does an empty
        // description.
        QTest::newRow("unknown") << QStringLiteral("Firebird") << QString();
        QTest::newRow("none") << QString() << QString();
    }

    void productFromDriverDescription()
    {
        QFETCH(QString, description);
        QFETCH(QString, product);
        QCOMPARE(tramidoc::data_sources::productFromDescription(description), product);
    }

    // The driver names repeat rows of the table above, but here the product has to come out of a
    // connection attempt on a registered source.
    void productOfEachInstalledDriver_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QString>("product");
        QTest::newRow("sqlite") << QStringLiteral("SQLite3") << QStringLiteral("SQLITE");
        QTest::newRow("postgresql")
            << QStringLiteral("PostgreSQL Unicode") << QStringLiteral("POSTGRESQL");
        QTest::newRow("mariadb") << QStringLiteral("MariaDB Unicode") << QStringLiteral("MYSQL");
        QTest::newRow("mdbtools") << QStringLiteral("MDBTools") << QStringLiteral("ACCESS");
    }

    void productOfEachInstalledDriver()
    {
        QFETCH(QString, driver);
        QFETCH(QString, product);
        // A missing driver fails the case with a hint instead of skipping it.
        QVERIFY2(!tramidoc::test::OdbcDataSources::driverLibrary(driver).isEmpty(),
                 "driver not installed: run scripts/setup");
        // Nothing listens on the port: the connection fails, the fields still describe it.
        const QString name = QStringLiteral("Fuente_") + QLatin1String(QTest::currentDataTag());
        // One list of entries serves all four drivers, which differ in the keys they read:
        // PostgreSQL's takes Servername, MariaDB's takes Server.
        sources_->addUser(name, driver,
                          {{QStringLiteral("Servername"), QStringLiteral("127.0.0.1")},
                           {QStringLiteral("Server"), QStringLiteral("127.0.0.1")},
                           {QStringLiteral("Port"), QStringLiteral("1")},
                           {QStringLiteral("Database"), env_->path(QStringLiteral("nada"))}});
        DBConn db;
        // The result is left unchecked, because the fields must be right whether or not the source
        // opens. The source is registered as "Fuente_sqlite" and asked for as "fuente_sqlite", so
        // the lookup has to ignore case.
        db.Connect(withAlias(name.toLower()));
        QCOMPARE(db.TipoMotor(), product);
        // Alias() gives back the spelling passed to Connect, not the registered one.
        QCOMPARE(db.Alias(), name.toLower());
        QCOMPARE(db.Usuario(), QStringLiteral("sysdba"));
    }

    void userDataSourceWinsOverSystem()
    {
        // COMUN is registered twice with different drivers, so the product tells which entry was
        // read: POSTGRESQL would mean the system's, SQLITE the user's.
        sources_->addSystem(QStringLiteral("COMUN"), QStringLiteral("PostgreSQL Unicode"), {});
        sources_->addSystem(QStringLiteral("SOLOSISTEMA"), QStringLiteral("MDBTools"), {});
        sources_->addSqlite(QStringLiteral("COMUN"), env_->path(QStringLiteral("comun.db")));
        DBConn db;
        QVERIFY(db.Connect(withAlias(QStringLiteral("COMUN"))));
        QCOMPARE(db.TipoMotor(), QStringLiteral("SQLITE"));
        // Found only in the system list, and in another case. The same object is connected again,
        // so the product must change from SQLITE to ACCESS.
        db.Connect(withAlias(QStringLiteral("SoloSistema")));
        QCOMPARE(db.TipoMotor(), QStringLiteral("ACCESS"));
    }

    void failedConnectDescribesTheAttempt()
    {
        DBConn db;
        QVERIFY(db.Connect(withAlias(QStringLiteral("BUENA")), QStringLiteral("nombre")));
        QCOMPARE(db.name(), QStringLiteral("nombre"));

        // The object is still connected to BUENA here; the failed attempt must end that connection
        // too, as the next check shows.
        QVERIFY(!db.Connect(withAlias(QStringLiteral("NO_REGISTRADA"))));
        QVERIFY(!db.IsConnected());
        // No entry means no driver to take a product from, and the SQLITE of the former connection
        // must not linger.
        QCOMPARE(db.TipoMotor(), QString());
        QCOMPARE(db.Alias(), QStringLiteral("NO_REGISTRADA"));
        // Without a second argument the name is an underscore plus the alias; the earlier "nombre"
        // is not kept.
        QCOMPARE(db.name(), QStringLiteral("_NO_REGISTRADA"));

        // A failed attempt leaves nothing behind that holds up the next one.
        QVERIFY(db.Connect(withAlias(QStringLiteral("BUENA"))));
        QVERIFY(db.IsConnected());
        QVERIFY(!db.Connect(withAlias(QString())));
    }

    void dBaseKeepsTenCharactersOfAName()
    {
        sources_->addUser(QStringLiteral("TABLAS_DBASE"), QStringLiteral("dBase Files"), {});
        DBConn db;
        // The connection fails, but the product is still set, and that is all the query below
        // needs to shorten names.
        QVERIFY(!db.Connect(withAlias(QStringLiteral("TABLAS_DBASE"))));
        QCOMPARE(db.TipoMotor(), QStringLiteral("DBF"));
        const tramidoc::TImpQuery q(db);
        QCOMPARE(q.Driver(), QStringLiteral("DBF"));
        // dBase field names hold ten characters, so the twelve of NOMBRE_LARGO lose their last
        // two.
        QCOMPARE(q.FieldName(QStringLiteral("NOMBRE_LARGO")), QStringLiteral("NOMBRE_LAR"));
    }

    void kindsNeverOpenedRefuse_data()
    {
        QTest::addColumn<TDBAccess>("kind");
        QTest::addColumn<QString>("product");
        // Paradox names its own product, while the other three kinds report the one of the data
        // source.
        QTest::newRow("paradox") << TDBAccess::BDParadox << QStringLiteral("PARADOX");
        QTest::newRow("sqlconn") << TDBAccess::BDSqlConn << QStringLiteral("SQLITE");
        QTest::newRow("firedac") << TDBAccess::BDFireDac << QStringLiteral("SQLITE");
        QTest::newRow("web") << TDBAccess::BdWebData << QStringLiteral("SQLITE");
    }

    void kindsNeverOpenedRefuse()
    {
        QFETCH(TDBAccess, kind);
        QFETCH(QString, product);
        // BUENA opens with the default kind, so a refusal here can only come from Tipo.
        TDBParameters p = withAlias(QStringLiteral("BUENA"));
        p.Tipo = kind;
        DBConn db;
        QVERIFY(!db.Connect(p));
        QVERIFY(!db.IsConnected());
        QCOMPARE(db.TipoMotor(), product);
        QCOMPARE(db.tipo(), kind);
    }

    void hostileTextsNeverWidenAccessQueries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bound"); // a parameter of the statement, or a quoted literal
        // Four texts, each quoted and bound, make eight rows.
        for (const bool bound : {false, true}) {
            const char* way = bound ? "bound" : "quoted";
            // Pasted in unescaped, this would read ShortTextCol = '' or 1=1 or ShortTextCol = '',
            // which is true for every record.
            QTest::addRow("%s apostrophe", way)
                << QStringLiteral("' or 1=1 or ShortTextCol = '") << bound;
            // Doubling the apostrophe alone gives \'' here; a parser that takes the backslash as
            // an escape would end the literal at the second apostrophe and read the rest as
            // conditions.
            QTest::addRow("%s backslash", way)
                << QStringLiteral("a\\' or IDCol > 0 or ShortTextCol = '") << bound;
            QTest::addRow("%s double quotes", way) << QStringLiteral("\" or 1=1 or \"") << bound;
            QTest::addRow("%s empty", way) << QString() << bound;
        }
    }

    // The Access driver reads only; a text either stays a value or the statement is refused.
    void hostileTextsNeverWidenAccessQueries()
    {
        QFETCH(QString, text);
        QFETCH(bool, bound);
        // The tag "bound double quotes" gives Acceso_bound_double_quotes, a source and a file of
        // its own for each row.
        const QString name = QStringLiteral("Acceso_") +
                             QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        sources_->addUser(name, QStringLiteral("MDBTools"), {});
        TDBParameters p = withAlias(name);
        p.Path = copyOfAccessSample(*env_, name + QStringLiteral(".mdb"));
        DBConn db;
        QVERIFY(db.Connect(p));
        tramidoc::TImpQuery q(db);
        q.SQL() << QStringLiteral("select IDCol from DateTest")
                << QStringLiteral("where ShortTextCol = ") +
                       (bound ? QStringLiteral(":texto") : q.StrQuoted(text));
        if (bound) {
            q.ParamByName(QStringLiteral("texto"), text);
        }
        try {
            q.setActive(true);
        } catch (const tramidoc::Error&) {
            // A refusal counts as a pass, but only as an Error; another exception type would fail
            // the case.
            return;
        }
        // opensDatabaseFilesByPath shows that DateTest has records, so zero means the condition
        // held, not that the table was empty.
        QCOMPARE(q.RecordCount(), 0);
    }

    void opensDatabaseFilesByPath()
    {
        sources_->addUser(QStringLiteral("ACCESO"), QStringLiteral("MDBTools"), {});
        TDBParameters p = withAlias(QStringLiteral("ACCESO"));
        // The source is registered without a database; the file comes from Path alone.
        p.Path = copyOfAccessSample(*env_, QStringLiteral("dna.mdb"));
        DBConn db;
        QVERIFY(db.Connect(p));
        QCOMPARE(db.TipoMotor(), QStringLiteral("ACCESS"));
        QStringList tables;
        db.GetTableNames(tables);
        QVERIFY2(tables.contains(QStringLiteral("DateTest")), qPrintable(tables.join(u',')));

        tramidoc::TImpQuery q(db);
        // An empty text is quoted as one space between apostrophes, not as ''.
        QCOMPARE(q.StrQuoted({}), QStringLiteral("' '"));
        q.SQL() << QStringLiteral("select * from DateTest");
        q.setActive(true);
        QVERIFY(q.RecordCount() > 0);
        QVERIFY(!q.FieldByName(QStringLiteral("IDCol")).IsNull());

        // Any other file is an SQLite database; a missing one is a failure, not a new file.
        p.Path = env_->path(QStringLiteral("otra.db"));
        // Same alias, new path: only the missing file can make this fail, and the check after it
        // makes sure that trying did not create one.
        QVERIFY(!db.Connect(p));
        QVERIFY(!QFile::exists(p.Path));
        DBConn maker;
        sources_->addSqlite(QStringLiteral("NUEVA"), p.Path);
        // Connecting through a registered source does create the file, so the same p succeeds on
        // the next attempt.
        QVERIFY(maker.Connect(withAlias(QStringLiteral("NUEVA"))));
        QVERIFY(db.Connect(p));
        QCOMPARE(db.TipoMotor(), QStringLiteral("ACCESS")); // still from the alias
    }
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestDbConn)
#include "test_db_conn.moc"
