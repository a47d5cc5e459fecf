/*
 * Opens one database from a set of parameters, through either the SQLite connection class or the
 * ODBC one, and passes later work to whichever handle it holds. A file path is considered before
 * an alias, and an alias whose driver is SQLite's is opened directly as a file. The parameters are
 * stored before they are checked, so after a refused opening they describe the failed attempt.
 * Table listing and transactions do nothing unless the connection is open.
 */
#include "data/db_conn.h"

#include "common/error.h"
#include "data/data_sources.h"
#include "data/engine_messages.h"
#include "data/lock_wait.h"
#include "data/odbc_connection.h"
#include "data/query_timeout.h"
#include "data/sqlite_connection.h"

#include <QFileInfo>
#include <QScopeGuard>

namespace tramidoc {

namespace {

// The driver names as the driver manager's odbcinst.ini knows them.
const QString kAccessDriver = QStringLiteral("MDBTools");

bool isAccessFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == QLatin1String("mdb") || suffix == QLatin1String("accdb");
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
    // A refused opening is this call's "false".
    try {
        // Only Error becomes false, and its message is dropped here; a caller that needs the
        // reason calls open itself. Other exceptions pass through.
        open(parameters, dbName);
    } catch (const Error&) {
        return false;
    }
    return true;
}

void DBConn::open(const TDBParameters& parameters, const QString& dbName)
{
    inTransaction_ = false;
    tipo_ = parameters.Tipo;
    const std::optional<QString> driver = parameters.Tipo == TDBAccess::BDParadox
                                              ? std::nullopt
                                              : data_sources::driverDescription(parameters.Alias);
    tipoMotor_ = parameters.Tipo == TDBAccess::BDParadox ? QStringLiteral("PARADOX")
                 : driver ? data_sources::productFromDescription(*driver)
                          : QString();
    alias_ = parameters.Alias;
    usuario_ = parameters.Username;
    password_ = parameters.Password;
    path_ = parameters.Path;
    uniDirectional_ = parameters.UniDirectional;
    // Without a name of its own the connection is called after its alias: "ventas" becomes
    // "_ventas".
    name_ = dbName.isEmpty() ? QStringLiteral("_") + parameters.Alias : dbName;

    if (tipo_ != TDBAccess::BDAdo) {
        // The other kinds are never opened by the system.
        throw Error(QStringLiteral("Este tipo de conexión no se abre"));
    }
    if (!parameters.Path.isEmpty()) {
        if (!QFileInfo(parameters.Path).isFile()) {
            // Closes what an earlier opening left, or IsConnected would go on answering true for
            // the old database under the new parameters.
            closeHandle();
            throw Error(QStringLiteral("No existe el archivo ") + parameters.Path);
        }
        // The suffix alone decides: "datos.MDB" goes to the Access driver, and any other existing
        // file, even one with no suffix, is opened as SQLite.
        if (!isAccessFile(parameters.Path)) {
            // A missing file is a failed connection, not a new empty database.
            openWith<sql::SqliteConnection>(
                [&](sql::SqliteConnection& c) { c.open(parameters.Path, false); });
            return;
        }
        openOdbc(odbc::connectionAttribute(QStringLiteral("DRIVER"), kAccessDriver) +
                 odbc::connectionAttribute(QStringLiteral("DBQ"), parameters.Path));
        return;
    }
    if (parameters.Alias.isEmpty()) {
        closeHandle();
        throw Error(QStringLiteral("No se indicó la fuente de datos"));
    }
    // The user name and password play no part on this route; a SQLite source lacking its Database
    // entry falls through to ODBC below.
    if (const auto file =
            driver ? data_sources::sqliteSource(parameters.Alias, *driver) : std::nullopt) {
        openWith<sql::SqliteConnection>(
            [&](sql::SqliteConnection& c) { c.open(file->file, file->create); });
        return;
    }
    openOdbc(odbc::connectionAttribute(QStringLiteral("DSN"), parameters.Alias) +
             odbc::connectionAttribute(QStringLiteral("UID"), parameters.Username) +
             odbc::connectionAttribute(QStringLiteral("PWD"), parameters.Password));
}

template <typename T, typename Open> void DBConn::openWith(Open open)
{
    // The cast gives null both when there is no handle yet and when the held one is of the other
    // engine. In either case a new object takes its place and the old one is destroyed, so
    // pointers to it must not be kept across an opening.
    auto* handle = dynamic_cast<T*>(adodb_.get());
    if (handle == nullptr) {
        auto created = std::make_unique<T>();
        handle = created.get();
        adodb_ = std::move(created);
    }
    // Set before opening, and again on a reused handle, so each opening works with the limits in
    // force at that moment.
    handle->setQueryTimeout(query_timeout::seconds());
    handle->setLockWait(lock_wait::seconds());
    try {
        open(*handle);
    } catch (const Error& e) {
        // The first text is the one worked out for the person; the engine's own message travels
        // beside it as the second.
        throw Error(engine_messages::connectionFailure(e.message()), e.message());
    }
}

void DBConn::openOdbc(QString connection)
{
    // The string holds the password.
    const auto wipe = qScopeGuard([&connection] { connection.fill(QChar()); });
    openWith<odbc::Connection>([&](odbc::Connection& c) { c.open(connection); });
}

void DBConn::closeHandle()
{
    if (adodb_) {
        adodb_->close();
    }
}

bool DBConn::IsConnected() const
{
    // The kind is tested as well as the handle, because an opening refused for its kind leaves the
    // earlier handle in place.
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
    // Emptied before the check, so without a connection the caller gets an empty list and not its
    // old contents.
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
        // Raised after begin, so a begin that throws leaves the flag down.
        inTransaction_ = true;
    }
}

void DBConn::EndTransaction()
{
    if (IsConnected()) {
        // Lowered before the commit, so the flag is down even if the commit throws; the rollback
        // keeps the same order.
        inTransaction_ = false;
        adodb_->commit();
    }
}

void DBConn::RollbackTransaction()
{
    if (IsConnected()) {
        inTransaction_ = false;
        adodb_->rollback();
    }
}

QString DBConn::dbmsName() const
{
    return IsConnected() ? adodb_->dbmsName() : QString();
}

} // namespace tramidoc
