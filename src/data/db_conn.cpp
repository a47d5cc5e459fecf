#include "data/db_conn.h"

#include "data/data_sources.h"
#include "data/lock_wait.h"
#include "data/odbc_connection.h"
#include "data/query_timeout.h"

#include <QFileInfo>

namespace tramidoc {

namespace {

// The driver names as the driver manager's odbcinst.ini knows them.
const QString kAccessDriver = QStringLiteral("MDBTools");
const QString kFileDriver = QStringLiteral("SQLite3");

QString fileConnectionString(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("mdb") || suffix == QLatin1String("accdb")) {
        return odbc::connectionAttribute(QStringLiteral("DRIVER"), kAccessDriver) +
               odbc::connectionAttribute(QStringLiteral("DBQ"), path);
    }
    // NoCreat: a missing file is a failed connection, not a new empty database.
    return odbc::connectionAttribute(QStringLiteral("DRIVER"), kFileDriver) +
           odbc::connectionAttribute(QStringLiteral("Database"), path) +
           QStringLiteral("NoCreat=1;");
}

} // namespace

DBConn::DBConn() = default;
DBConn::~DBConn() = default;

TDBParameters DBConn::parameters() const
{
    return {.Alias = alias_,
            .Username = usuario_,
            .Password = password_,
            .Tipo = tipo_,
            .Server = {},
            .Path = path_,
            .UniDirectional = uniDirectional_};
}

bool DBConn::Connect(const TDBParameters& parameters, const QString& dbName)
{
    inTransaction_ = false;
    tipo_ = parameters.Tipo;
    tipoMotor_ = parameters.Tipo == TDBAccess::BDParadox
                     ? QStringLiteral("PARADOX")
                     : data_sources::productOfAlias(parameters.Alias);
    alias_ = parameters.Alias;
    usuario_ = parameters.Username;
    password_ = parameters.Password;
    path_ = parameters.Path;
    uniDirectional_ = parameters.UniDirectional;
    name_ = dbName.isEmpty() ? QStringLiteral("_") + parameters.Alias : dbName;

    if (tipo_ != TDBAccess::BDAdo) {
        // The other kinds are never opened by the system.
        return false;
    }
    if (!adodb_) {
        adodb_ = std::make_unique<odbc::Connection>();
    }
    QString connection;
    if (!parameters.Path.isEmpty()) {
        if (!QFileInfo(parameters.Path).isFile()) {
            adodb_->close();
            return false;
        }
        connection = fileConnectionString(parameters.Path);
    } else if (!parameters.Alias.isEmpty()) {
        connection = odbc::connectionAttribute(QStringLiteral("DSN"), parameters.Alias) +
                     odbc::connectionAttribute(QStringLiteral("UID"), parameters.Username) +
                     odbc::connectionAttribute(QStringLiteral("PWD"), parameters.Password);
    } else {
        adodb_->close();
        return false;
    }
    adodb_->setQueryTimeout(query_timeout::seconds());
    adodb_->setLockWait(lock_wait::seconds());
    const bool opened = adodb_->open(connection);
    connection.fill(QChar());
    return opened;
}

bool DBConn::IsConnected() const
{
    return tipo_ == TDBAccess::BDAdo && adodb_ && adodb_->isOpen();
}

void DBConn::DeConnect()
{
    inTransaction_ = false;
    if (tipo_ == TDBAccess::BDAdo && adodb_) {
        adodb_->close();
    }
}

void DBConn::GetTableNames(QStringList& list) const
{
    list.clear();
    if (!IsConnected()) {
        return;
    }
    for (const QString& table : adodb_->tableNames()) {
        // The engines' own catalogue tables are not the database's.
        if (table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive) ||
            table.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive)) {
            continue;
        }
        list << table;
    }
}

void DBConn::BeginTransaction()
{
    if (IsConnected()) {
        adodb_->begin();
        inTransaction_ = true;
    }
}

void DBConn::EndTransaction()
{
    if (IsConnected()) {
        inTransaction_ = false;
        adodb_->commit();
        adodb_->setAutoCommit(true);
    }
}

void DBConn::RollbackTransaction()
{
    if (IsConnected()) {
        inTransaction_ = false;
        adodb_->rollback();
        adodb_->setAutoCommit(true);
    }
}

QString DBConn::dbmsName() const
{
    return IsConnected() ? adodb_->dbmsName() : QString();
}

} // namespace tramidoc
