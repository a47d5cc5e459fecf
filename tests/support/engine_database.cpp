/*
 * Gives tests empty databases on the engine chosen at compile time: PostgreSQL, MariaDB or SQLite.
 * On the two servers, start() launches the server and registers an administrative data source,
 * through which freshDataSource() creates a database before registering a source for it; with
 * SQLite it just registers a file. So start() must succeed before a database is asked for.
 * EngineSuite ties this to a test's own connection, on which StatementHelpers runs statements.
 */
#include "support/engine_database.h"

#include "data/db_conn.h"
#include "data/imp_query.h"

#include <exception>

namespace tramidoc::test {

EngineDatabases::EngineDatabases()
    : env_(std::make_unique<IsolatedEnvironment>()),
      sources_(std::make_unique<OdbcDataSources>(*env_))
{
}

EngineDatabases::~EngineDatabases() = default;

QString EngineDatabases::product()
{
#if defined(TRAMIDOC_TEST_POSTGRESQL)
    return QStringLiteral("POSTGRESQL");
#elif defined(TRAMIDOC_TEST_MARIADB)
    return QStringLiteral("MYSQL");
#else
    return QStringLiteral("SQLITE");
#endif
}

bool EngineDatabases::start()
{
#ifdef TRAMIDOC_TEST_POSTGRESQL
    server_ = std::make_unique<PostgresServer>(password());
    if (!server_->start()) {
        error_ = server_->error();
        return false;
    }
    sources_->addUser(QStringLiteral("DBADMIN"), QStringLiteral("PostgreSQL Unicode"),
                      server_->dataSourceAttributes());
#elif defined(TRAMIDOC_TEST_MARIADB)
    mariadb_ = std::make_unique<MariaDbServer>(password());
    if (!mariadb_->start()) {
        error_ = mariadb_->error();
        return false;
    }
    sources_->addUser(QStringLiteral("DBADMIN"), QStringLiteral("MariaDB Unicode"),
                      mariadb_->dataSourceAttributes());
#endif
    return true;
}

QString EngineDatabases::freshDataSource()
{
    // The counter rises even if the steps below fail, so a name is not handed out twice: PRUEBA1,
    // then PRUEBA2.
    const QString name = QStringLiteral("PRUEBA%1").arg(++count_);
#if defined(TRAMIDOC_TEST_POSTGRESQL) || defined(TRAMIDOC_TEST_MARIADB)
    {
        DBConn admin;
        TDBParameters parameters;
        parameters.Alias = QStringLiteral("DBADMIN");
        parameters.Username = QStringLiteral("sysdba");
        parameters.Password = password();
        if (!admin.Connect(parameters)) {
            // The empty alias is the failure signal that connectFresh() turns into false.
            return {};
        }
        TImpQuery create(admin);
        // PostgreSQL folds unquoted names to lower case, so the name is lowered here and again in
        // the Database attribute below, and the two agree.
        create.SQL() << QStringLiteral("create database ") + name.toLower();
        create.ExecSQL();
    }
#if defined(TRAMIDOC_TEST_POSTGRESQL)
    auto attributes = server_->dataSourceAttributes();
    const QString driver = QStringLiteral("PostgreSQL Unicode");
#else
    auto attributes = mariadb_->dataSourceAttributes();
    const QString driver = QStringLiteral("MariaDB Unicode");
#endif
    // Edits a copy of the server's attributes, pointing it at the new database; the administrative
    // source keeps its own.
    for (auto& [key, value] : attributes) {
        if (key.compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0) {
            value = name.toLower();
        }
    }
    sources_->addUser(name, driver, attributes);
#else
    sources_->addSqlite(name, env_->path(name.toLower() + QStringLiteral(".db")));
#endif
    return name;
}

bool EngineDatabases::connectFresh(DBConn& db)
{
    TDBParameters parameters;
    parameters.Alias = freshDataSource();
    parameters.Username = QStringLiteral("sysdba");
    parameters.Password = password();
    return !parameters.Alias.isEmpty() && db.Connect(parameters);
}

void StatementHelpers::exec(const QString& statement, bool stamped) const
{
    TImpQuery q(*db_);
    q.setValidarUpdate(stamped);
    q.SQL() << statement;
    q.ExecSQL();
}

QString StatementHelpers::scalar(const QString& statement) const
{
    TImpQuery q(*db_);
    q.SQL() << statement;
    q.Open();
    // The marker lets a test tell a missing row from a row whose value is empty.
    return q.Eof() ? QStringLiteral("<none>") : q.Fields(0).AsString();
}

bool StatementHelpers::opens(const QString& statement) const
{
    TImpQuery q(*db_);
    q.SQL() << statement;
    try {
        q.Open();
    } catch (const std::exception&) {
        // Whatever standard exception Open() raises counts as "does not open", so a mistyped
        // statement looks the same as a missing table.
        return false;
    }
    return true;
}

bool EngineSuite::startEngine()
{
    engine_ = std::make_unique<EngineDatabases>();
    return engine_->start();
}

bool EngineSuite::connectFresh()
{
    // Replacing the pointer destroys the previous case's connection before the new one is opened.
    // startEngine() must have run, since engine_ is used next.
    db_ = std::make_unique<DBConn>();
    return engine_->connectFresh(*db_);
}

} // namespace tramidoc::test
