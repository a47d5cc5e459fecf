#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace tramidoc {

namespace sql {
class EngineConnection;
}

// The access kinds of a connection; the system opens only BDAdo.
enum class TDBAccess { BDAdo, BDSqlConn, BDFireDac, BDParadox, BDBDE, BDUnDefined, BdWebData };

// What a connection is opened from: a data source (Alias) or a database file (Path, which
// wins), with the account to use.
struct TDBParameters {
    QString Alias;
    QString Username;
    QString Password;
    TDBAccess Tipo = TDBAccess::BDAdo;
    QString Server;
    QString Path;
    bool UniDirectional = false;
};

// One open connection to one database, with the name of the product behind it; every
// statement of the system runs on one of these through TImpQuery.
class DBConn {
public:
    DBConn();
    ~DBConn();
    Q_DISABLE_COPY_MOVE(DBConn)

    // Opens what `parameters` describe, closing an earlier connection of this object first.
    // Answers false, without raising, when the database refuses or the kind is one the
    // system never opens. The descriptive fields describe this attempt either way.
    bool Connect(const TDBParameters& parameters, const QString& dbName = {});
    // The same, raising Error with why it could not open, in the person's words (the engine's
    // own text goes to the log).
    void open(const TDBParameters& parameters, const QString& dbName = {});
    [[nodiscard]] bool IsConnected() const;
    void DeConnect();
    // What the connection was opened from: another connection to the same database for work
    // that must not share this one (a connection serves one thread at a time).
    [[nodiscard]] TDBParameters parameters() const;
    void GetTableNames(QStringList& list) const;

    // Statements between these two form one transaction; RollbackTransaction abandons it.
    void BeginTransaction();
    void EndTransaction();
    void RollbackTransaction();
    [[nodiscard]] bool inTransaction() const { return inTransaction_; }

    [[nodiscard]] const QString& TipoMotor() const { return tipoMotor_; }
    [[nodiscard]] const QString& Alias() const { return alias_; }
    [[nodiscard]] const QString& Usuario() const { return usuario_; }
    [[nodiscard]] const QString& _usuario() const { return usuario_; }
    [[nodiscard]] const QString& Path() const { return path_; }
    [[nodiscard]] TDBAccess tipo() const { return tipo_; }
    [[nodiscard]] bool UniDirectional() const { return uniDirectional_; }
    [[nodiscard]] int version() const { return 0; }
    // The name the handle was given: dbName, or "_" + alias.
    [[nodiscard]] const QString& name() const { return name_; }
    // The engine's own name, as its driver reports it once open.
    [[nodiscard]] QString dbmsName() const;

    // The connection handle of kind BDAdo: SQLite's own library for an SQLite file, the ODBC
    // driver manager for the rest; null before the first Connect of that kind.
    [[nodiscard]] sql::EngineConnection* ADODB() const { return adodb_.get(); }

private:
    // Opens `open` on a handle of kind T, the one of the last attempt when it is of that kind.
    template <typename T, typename Open> void openWith(Open open);
    void openOdbc(QString connection);
    void closeHandle();

    std::unique_ptr<sql::EngineConnection> adodb_;
    QString usuario_;
    QString password_;
    QString alias_;
    QString path_;
    QString tipoMotor_;
    QString name_;
    TDBAccess tipo_ = TDBAccess::BDFireDac;
    bool uniDirectional_ = false;
    bool inTransaction_ = false;
};

} // namespace tramidoc
