/*
 * Hands each test an empty database on the chosen engine. start() launches the server and
 * registers DBADMIN, the data source through which freshDataSource issues "create database"; the
 * new database then gets its own entry, copied from the server's attributes. SQLite needs no
 * server and gets a file path in the isolated environment. On a server engine start() must succeed
 * first, because the later calls dereference the server it made.
 */
#include "support/engine_database.h"

#include "data/db_conn.h"
#include "data/imp_query.h"
#include "support/statements.h"

namespace tramidoc::test {

// `sources_` is built from `*env_`, so `env_` has to stay declared before it; members are also
// destroyed in reverse, which lets the environment outlive the data sources and servers.
EngineDatabases::EngineDatabases()
    : env_(std::make_unique<IsolatedEnvironment>()),
      sources_(std::make_unique<OdbcDataSources>(*env_))
{
}

EngineDatabases::~EngineDatabases() = default;

bool EngineDatabases::start()
{
    if (engine_ == Engine::PostgreSql) {
        server_ = std::make_unique<PostgresServer>(password());
        if (!server_->start()) {
            error_ = server_->error();
            return false;
        }
        sources_->addUser(QStringLiteral("DBADMIN"), QStringLiteral("PostgreSQL Unicode"),
                          server_->dataSourceAttributes());
    } else if (engine_ == Engine::MariaDb) {
        mariadb_ = std::make_unique<MariaDbServer>(password());
        if (!mariadb_->start()) {
            error_ = mariadb_->error();
            return false;
        }
        sources_->addUser(QStringLiteral("DBADMIN"), QStringLiteral("MariaDB Unicode"),
                          mariadb_->dataSourceAttributes());
    }
    return true;
}

// The first call gives alias "PRUEBA1" and, on a server, database "prueba1". The counter advances
// even when the admin connection fails and an empty alias is returned, so no name is reused.
QString EngineDatabases::freshDataSource()
{
    const QString name = QStringLiteral("PRUEBA%1").arg(++count_);
    if (engine_ == Engine::Sqlite) {
        sources_->addSqlite(name, env_->path(name.toLower() + QStringLiteral(".db")));
        return name;
    }
    {
        DBConn admin;
        TDBParameters parameters;
        parameters.Alias = QStringLiteral("DBADMIN");
        parameters.Username = QStringLiteral("sysdba");
        parameters.Password = password();
        if (!admin.Connect(parameters)) {
            return {};
        }
        TImpQuery create(admin);
        create.SQL() << QStringLiteral("create database ") + name.toLower();
        create.ExecSQL();
    }
    const bool postgres = engine_ == Engine::PostgreSql;
    // Works on a copy of the attributes. The loop replaces an existing Database entry and does not
    // add a missing one.
    auto attributes = postgres ? server_->dataSourceAttributes() : mariadb_->dataSourceAttributes();
    for (auto& [key, value] : attributes) {
        if (key.compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0) {
            value = name.toLower();
        }
    }
    sources_->addUser(
        name, postgres ? QStringLiteral("PostgreSQL Unicode") : QStringLiteral("MariaDB Unicode"),
        attributes);
    return name;
}

namespace {

TDBParameters account(const QString& alias)
{
    TDBParameters parameters;
    parameters.Alias = alias;
    parameters.Username = QStringLiteral("sysdba");
    parameters.Password = EngineDatabases::password();
    return parameters;
}

} // namespace

int EngineDatabases::serverPort() const
{
    return server_ ? server_->port() : mariadb_ ? mariadb_->port() : 0;
}

// `alias` has to come from freshDataSource, since its lower-case form is taken as the database
// name; an alias returned from here has no database of that name. Not for SQLite, where both
// server pointers are null.
QString EngineDatabases::dataSourceAt(const QString& alias, int port)
{
    const bool postgres = engine_ == Engine::PostgreSql;
    auto attributes = postgres ? server_->dataSourceAttributes() : mariadb_->dataSourceAttributes();
    for (auto& [key, value] : attributes) {
        if (key.compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0) {
            value = alias.toLower();
        } else if (key.compare(QLatin1String("Port"), Qt::CaseInsensitive) == 0) {
            value = QString::number(port);
        }
    }
    const QString name = QStringLiteral("PRUEBA%1").arg(++count_);
    sources_->addUser(
        name, postgres ? QStringLiteral("PostgreSQL Unicode") : QStringLiteral("MariaDB Unicode"),
        attributes);
    return name;
}

bool EngineDatabases::connectFresh(DBConn& db)
{
    const TDBParameters parameters = account(freshDataSource());
    // The empty alias of a failed creation stops here, before any connection is tried.
    return !parameters.Alias.isEmpty() && db.Connect(parameters);
}

std::unique_ptr<DBConn> EngineDatabases::connectTo(const QString& alias)
{
    auto db = std::make_unique<DBConn>();
    return db->Connect(account(alias)) ? std::move(db) : nullptr;
}

void StatementHelpers::exec(const QString& statement, bool stamped) const
{
    // The `test::` prefix is needed: inside the class, the bare name finds the member and not the
    // free function.
    test::exec(*db_, statement, stamped);
}

QString StatementHelpers::scalar(const QString& statement) const
{
    return test::scalar(*db_, statement);
}

bool StatementHelpers::opens(const QString& statement) const
{
    return test::opens(*db_, statement);
}

bool EngineSuite::startEngine()
{
    // Kept even when start() fails, so that its error() can still be read.
    engine_ = std::make_unique<EngineDatabases>();
    return engine_->start();
}

bool EngineSuite::connectFresh()
{
    // Replaces the previous case's connection. After a failure `db_` is not null but holds an
    // unconnected DBConn, so callers go by the result.
    db_ = std::make_unique<DBConn>();
    return engine_->connectFresh(*db_);
}

} // namespace tramidoc::test
