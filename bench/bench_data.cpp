/*
 * Times a full read of a query result and the request for a table's next key, both through the
 * program's own query class on a throwaway SQLite file. Each benchmark fills its own table before
 * its loop starts, so the inserts stay out of the figures. The query is declared after the
 * catalogue, so it is destroyed before the connection it was built on.
 */
#include "common/formats.h"
#include "data/db_conn.h"
#include "data/imp_query.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A catalogue-sized SQLite file opened by path: the driver is the installed "SQLite3".
struct Catalogue {
    // Declared before the connection, so destroyed after it: the folder and its file are deleted
    // last.
    QTemporaryDir dir;
    tramidoc::DBConn db;

    explicit Catalogue(int rows)
    {
        const QString path = dir.filePath(QStringLiteral("catalogo.db"));
        // Leaves an empty file at the path, which SQLite takes as a new database with no tables.
        QFile(path).open(QIODevice::WriteOnly);
        tramidoc::TDBParameters params;
        params.Path = path;
        if (!db.Connect(params)) {
            throw std::runtime_error("cannot open the SQLite file through ODBC");
        }
        tramidoc::TImpQuery q(db);
        q.SQL() << QStringLiteral("create table SCAN0002 (id integer, tipo_doc varchar(10), "
                                  "nro_doc varchar(40), fecha varchar(8), pais varchar(4), "
                                  "observaciones varchar(200))");
        q.ExecSQL();
        // One transaction for all rows: SQLite would otherwise commit each insert by itself, and
        // 50,000 commits would dwarf the set-up.
        db.BeginTransaction();
        for (int i = 1; i <= rows; ++i) {
            q.SQL().clear();
            q.SQL() << QStringLiteral("insert into SCAN0002 values (") +
                           tramidoc::formats::integer(i) + QStringLiteral(", 'FACT', ") +
                           q.StrQuoted(QStringLiteral("A-") + tramidoc::formats::integer(i)) +
                           QStringLiteral(", '20240315', '858', 'Factura de proveedor')");
            q.ExecSQL();
        }
        db.EndTransaction();
    }
};

// Opening reads the whole result; the catalogue lists run to tens of thousands of rows.
void readCatalogue(benchmark::State& state)
{
    Catalogue catalogue(static_cast<int>(state.range(0)));
    tramidoc::TImpQuery q(catalogue.db);
    for (auto _ : state) {
        // Closes the previous pass's result before its statement is replaced.
        q.setActive(false);
        q.SQL().clear();
        q.SQL() << QStringLiteral("select * from SCAN0002");
        q.setActive(true);
        qint64 sum = 0;
        while (!q.Eof()) {
            sum += q.FieldByName(QStringLiteral("id")).AsInteger();
            benchmark::DoNotOptimize(q.FieldByName(QStringLiteral("nro_doc")).AsString());
            q.Next();
        }
        benchmark::DoNotOptimize(sum);
    }
    // Reports rows per second: 3 passes over 1,000 rows count as 3,000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(readCatalogue)->Arg(1000)->Arg(50000)->Unit(benchmark::kMillisecond);

void reserveKey(benchmark::State& state)
{
    Catalogue catalogue(static_cast<int>(state.range(0)));
    tramidoc::TImpQuery q(catalogue.db);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            q.ProximoCodigo(QStringLiteral("SCAN0002"), 0, QStringLiteral("id")));
    }
}
BENCHMARK(reserveKey)->Arg(50000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
