#pragma once
// The catalogue a benchmark measures, on SQLite or on a PostgreSQL server of its own, with the
// engine's client (`sqlite3`, `psql`) run beside it as a user would.

#include "catalogue/new_catalogue.h"
#include "data/db_conn.h"
#include "support/isolated_environment.h"
#include "support/odbc_data_sources.h"
#include "support/postgres_server.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

namespace tramidoc::bench {

inline const QString kEnginePassword = QStringLiteral("quillwort");

struct CatalogueEngine {
    std::unique_ptr<test::IsolatedEnvironment> env;
    std::unique_ptr<test::OdbcDataSources> sources;
    std::unique_ptr<test::PostgresServer> server;
    std::unique_ptr<DBConn> db;
    QString sqliteFile;
    QString alias;
    QProcessEnvironment processEnvironment; // the isolated one the engine was set up in
    bool postgres = false;

    // Wall seconds of one run of `program` to its end, its output thrown away.
    double runSeconds(const QString& program, const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(processEnvironment);
        process.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer timer;
        timer.start();
        process.start(program, arguments);
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            throw std::runtime_error("a benchmarked program failed: " + program.toStdString() +
                                     " " + arguments.join(QLatin1Char(' ')).toStdString() + ": " +
                                     std::to_string(process.exitCode()) + " " +
                                     process.readAllStandardError().toStdString());
        }
        return static_cast<double>(timer.nsecsElapsed()) / 1e9;
    }

    // The engine's client started once for `statement`, as a user would type it.
    [[nodiscard]] double clientCommandSeconds(const QString& statement) const
    {
        if (postgres) {
            return runSeconds(QStringLiteral("psql"),
                              {QStringLiteral("-X"), QStringLiteral("-A"), QStringLiteral("-t"),
                               QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                               QStringLiteral("-p"), QString::number(server->port()),
                               QStringLiteral("-U"), QStringLiteral("sysdba"), QStringLiteral("-d"),
                               QStringLiteral("bench"), QStringLiteral("-c"), statement});
        }
        return runSeconds(QStringLiteral("sqlite3"), {sqliteFile, statement});
    }

    // The client with `statement` run `times` times in one session; wall seconds.
    [[nodiscard]] double clientSeconds(const QString& statement, int times) const
    {
        QString script;
        for (int i = 0; i < times; ++i) {
            script += statement + QStringLiteral(";\n");
        }
        QProcess client;
        client.setProcessEnvironment(processEnvironment);
        client.setStandardOutputFile(QProcess::nullDevice());
        if (postgres) {
            client.start(QStringLiteral("psql"),
                         {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"),
                          QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                          QString::number(server->port()), QStringLiteral("-U"),
                          QStringLiteral("sysdba"), QStringLiteral("-d"), QStringLiteral("bench")});
        } else {
            client.start(QStringLiteral("sqlite3"), {sqliteFile});
        }
        QElapsedTimer timer;
        timer.start();
        client.waitForStarted();
        client.write(script.toUtf8());
        client.closeWriteChannel();
        client.waitForFinished(600000);
        return static_cast<double>(timer.nsecsElapsed()) / 1e9;
    }
};

// Each iteration's time: the engine's client running `statement`, per run of it, its session
// start-up taken away.
inline void timeClientStatement(benchmark::State& state, const CatalogueEngine& e,
                                const QString& statement)
{
    constexpr int kTimes = 20;
    for (auto _ : state) {
        const double base = e.clientSeconds(QStringLiteral("select 1"), 1);
        const double full = e.clientSeconds(statement, kTimes);
        state.SetIterationTime(std::max(0.0, full - base) / kTimes);
    }
}

// Sets `e` up: an isolated environment, the engine (a server started for PostgreSQL, with a
// database "bench"), a data source of its own (the driver manager caches entries by name), a
// new empty catalogue connected in `e.db`.
inline void setUpCatalogueEngine(CatalogueEngine& e, bool postgres)
{
    e.postgres = postgres;
    e.env = std::make_unique<test::IsolatedEnvironment>();
    e.sources = std::make_unique<test::OdbcDataSources>(*e.env);
    e.db = std::make_unique<DBConn>();
    TDBParameters parameters;
    parameters.Username = QStringLiteral("sysdba");
    parameters.Password = kEnginePassword;
    e.processEnvironment = QProcessEnvironment::systemEnvironment();
    e.processEnvironment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    if (postgres) {
        e.server = std::make_unique<test::PostgresServer>(kEnginePassword);
        if (!e.server->start()) {
            throw std::runtime_error(e.server->error().toStdString());
        }
        e.sources->addUser(QStringLiteral("PGADMIN"), QStringLiteral("PostgreSQL Unicode"),
                           e.server->dataSourceAttributes());
        {
            DBConn admin;
            parameters.Alias = QStringLiteral("PGADMIN");
            admin.Connect(parameters);
            TImpQuery q(admin);
            q.SQL() << QStringLiteral("create database bench");
            q.ExecSQL();
        }
        auto attributes = e.server->dataSourceAttributes();
        attributes.back().second = QStringLiteral("bench");
        e.sources->addUser(QStringLiteral("BENCHPG"), QStringLiteral("PostgreSQL Unicode"),
                           attributes);
        e.processEnvironment.insert(QStringLiteral("PGPASSWORD"), kEnginePassword);
    } else {
        e.sqliteFile = e.env->path(QStringLiteral("bench.db"));
        e.sources->addSqlite(QStringLiteral("BENCHSQLITE"), e.sqliteFile);
    }
    parameters.Alias = postgres ? QStringLiteral("BENCHPG") : QStringLiteral("BENCHSQLITE");
    e.alias = parameters.Alias;
    if (!e.db->Connect(parameters)) {
        throw std::runtime_error("cannot open the benchmark catalogue");
    }
    createCatalogue(*e.db, e.env->path(QStringLiteral("imagenes")));
}

} // namespace tramidoc::bench
