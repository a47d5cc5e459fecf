// The search by words of the documents' texts on a catalogue of 100,000 documents of a few
// hundred words each, on SQLite (FTS5) and on PostgreSQL (GIN index): a word that one document
// holds, alone and beside a word that every document holds. Each beside the same statement run by
// the engine's own client (sqlite3, psql) in one session, its start-up taken away.
#include "catalogue/document_texts.h"
#include "catalogue/folder_contents.h"
#include "catalogue/new_catalogue.h"
#include "catalogue_engine.h"
#include "data/db_conn.h"
#include "data/imp_query.h"
#include "run_benchmarks.h"
#include "support/isolated_environment.h"
#include "support/odbc_data_sources.h"
#include "support/postgres_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <variant>

using namespace tramidoc;

namespace {

constexpr int kDocuments = 100000;
constexpr int kRowsPerInsert = 500;
// The document that alone holds the rare word.
constexpr int kRareDocument = 73421;
const QString kRareWord = QStringLiteral("Ñandubay");

// The words customs documents are made of; the rest of a text is names and figures.
const std::array kWords{
    u"factura",
    u"comercial",
    u"certificado",
    u"origen",
    u"conocimiento",
    u"embarque",
    u"póliza",
    u"seguro",
    u"exportación",
    u"importación",
    u"mercadería",
    u"descripción",
    u"cantidad",
    u"precio",
    u"unitario",
    u"total",
    u"país",
    u"destino",
    u"procedencia",
    u"aduana",
    u"declaración",
    u"despacho",
    u"número",
    u"fecha",
    u"emisión",
    u"vencimiento",
    u"flete",
    u"bultos",
    u"peso",
    u"bruto",
    u"neto",
    u"kilogramos",
    u"unidades",
    u"contenedor",
    u"puerto",
    u"carga",
    u"descarga",
    u"transportista",
    u"consignatario",
    u"remitente",
    u"dirección",
    u"teléfono",
    u"condición",
    u"venta",
    u"pago",
    u"dólares",
    u"moneda",
    u"partida",
    u"arancelaria",
    u"régimen",
    u"invoice",
    u"bill",
    u"lading",
    u"shipper",
    u"consignee",
    u"notify",
    u"vessel",
    u"voyage",
    u"packing",
    u"list",
    u"gross",
    u"weight",
    u"net",
    u"quantity",
    u"amount",
    u"de",
    u"la",
    u"el",
    u"en",
    u"del",
    u"los",
    u"las",
    u"por",
    u"con",
    u"para",
    u"the",
    u"of",
    u"and",
    u"to",
    u"from",
};
const std::array kSyllables{u"ma",  u"re", u"to",  u"sa",  u"li",  u"con", u"ter", u"pa",  u"go",
                            u"dri", u"ve", u"mon", u"tal", u"sur", u"bel", u"ca",  u"rio", u"nor"};

// A document's text: a heading with its number and date, then lines of words, names and figures.
QString documentText(int id, std::mt19937& random)
{
    QString text = QStringLiteral("FACTURA COMERCIAL Nº 0001-%1\nFecha de emisión: 15/03/2024\n")
                       .arg(id, 8, 10, QLatin1Char('0'));
    std::uniform_int_distribution<int> length(180, 320);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<size_t> word(0, kWords.size() - 1);
    std::uniform_int_distribution<size_t> syllable(0, kSyllables.size() - 1);
    std::uniform_int_distribution<int> figure(1, 99999);
    const int words = length(random);
    for (int i = 0; i < words; ++i) {
        const int k = kind(random);
        if (k < 6) {
            text += QString::fromUtf16(kWords.at(word(random)));
        } else if (k < 9) {
            // A name: two or three syllables, capitalised.
            QString name;
            const int parts = 2 + (figure(random) % 2);
            for (int p = 0; p < parts; ++p) {
                name += QString::fromUtf16(kSyllables.at(syllable(random)));
            }
            name[0] = name[0].toUpper();
            text += name;
        } else {
            text += QString::number(figure(random));
        }
        text += i % 12 == 11 ? QStringLiteral(".\n") : QStringLiteral(" ");
    }
    if (id == kRareDocument) {
        text += QStringLiteral(" Embalaje de madera de ") + kRareWord + QStringLiteral(".");
    }
    return text;
}

using Engine = bench::CatalogueEngine;

void run(TImpQuery& q, const QString& statement)
{
    q.Close();
    q.SQL() = QStringList{statement};
    q.ExecSQL();
}

// The documents' rows by one statement, then their texts in batches, in one transaction.
void fill(Engine& e)
{
    TImpQuery q(*e.db);
    const QString series = e.postgres
                               ? QStringLiteral("generate_series(1,%1) as s(x)")
                               : QStringLiteral("(with recursive c(x) as (select 1 union all "
                                                "select x+1 from c where x<%1) select x from c)");
    const QString text = e.postgres ? QStringLiteral("x::text") : QStringLiteral("x");
    QElapsedTimer timer;
    timer.start();
    e.db->BeginTransaction();
    run(q, QStringLiteral("insert into SCAN0002 (id,DNA,tipo,numero,numero_img,fecha,pais,"
                          "declarante,observaciones,Enviado,Recibido,MsgError,Importe,md5,"
                          "NomImgDNA) select x, 0, 1+(x%14), 'F-' || ") +
               text +
               QStringLiteral(", '', '20240315', 858, 0, '', '19000101', '19000101', '', 0, "
                              "'', '' from ") +
               series.arg(kDocuments));
    std::mt19937 random(22);
    QString insert;
    for (int id = 1; id <= kDocuments; ++id) {
        if (insert.isEmpty()) {
            insert = QStringLiteral("insert into ") + QString::fromUtf16(kDocumentTextTable) +
                     QStringLiteral(" (id,tipo,numero,fecha,pais,texto,plegado) values ");
        } else {
            insert += QLatin1Char(',');
        }
        const QString body = documentText(id, random);
        insert += QStringLiteral("(%1,%2,'F-%1','20240315',858,%3,%4)")
                      .arg(id)
                      .arg(1 + (id % 14))
                      .arg(q.StrQuoted(body), q.StrQuoted(foldedText(body)));
        if (id % kRowsPerInsert == 0 || id == kDocuments) {
            run(q, insert);
            insert.clear();
        }
    }
    if (!e.postgres) {
        run(q, QStringLiteral("insert into SCAN0002_TEXTO_FTS (rowid,plegado) select id, plegado "
                              "from SCAN0002_TEXTO"));
    }
    e.db->EndTransaction();
    run(q, QStringLiteral("analyze"));
    fprintf(stderr, "%s: %d documents with their texts written in %.1f s\n",
            e.postgres ? "PostgreSQL" : "SQLite", kDocuments,
            static_cast<double>(timer.elapsed()) / 1000.0);
}

Engine& engine(bool postgres)
{
    static std::unique_ptr<Engine> engines[2];
    auto& slot = engines[postgres ? 1 : 0];
    if (slot) {
        return *slot;
    }
    slot = std::make_unique<Engine>();
    Engine& e = *slot;
    bench::setUpCatalogueEngine(e, postgres);
    fill(e);
    return e;
}

// The rare word, written as a user would: capital and accent.
const QString kRareQuery = QStringLiteral("ÑANDUBAY");
// The rare word beside one of every document's heading.
const QString kPairQuery = QStringLiteral("ñandubay Factura");

// The statement the search runs, its words written as literals for the engine's own client.
QString searchStatement(Engine& e, const QString& words)
{
    TImpQuery cons(*e.db);
    sql::Bindings values;
    QString statement = QStringLiteral("select id from SCAN0002 where id>0 and ") +
                        textCondition(cons, words, values);
    // The last first, so that ":_b1" is not taken for the start of ":_b10".
    const auto& entries = values.entries();
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        statement.replace(QLatin1Char(':') + entry->first,
                          cons.StrQuoted(std::get<QString>(entry->second)));
    }
    return statement;
}

void textSearch(benchmark::State& state, const QString& words)
{
    Engine& e = engine(state.range(0) == 1);
    __arbol arbol(*e.db);
    arbol.realizar_busqueda(0, {}, 0, {}, words);
    if (arbol.Imagenes_busqueda.count() != 1 ||
        arbol.Imagenes_busqueda.getitem(0) != kRareDocument) {
        state.SkipWithError("the search did not find the one document");
        return;
    }
    for (auto _ : state) {
        arbol.realizar_busqueda(0, {}, 0, {}, words);
        benchmark::DoNotOptimize(arbol.Imagenes_busqueda.count());
    }
}

void client(benchmark::State& state, const QString& words)
{
    Engine& e = engine(state.range(0) == 1);
    bench::timeClientStatement(state, e, searchStatement(e, words));
}

void rareWord(benchmark::State& state)
{
    textSearch(state, kRareQuery);
}
void clientRareWord(benchmark::State& state)
{
    client(state, kRareQuery);
}
void wordPair(benchmark::State& state)
{
    textSearch(state, kPairQuery);
}
void clientWordPair(benchmark::State& state)
{
    client(state, kPairQuery);
}

// Argument 0: SQLite, 1: PostgreSQL.
BENCHMARK(rareWord)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(clientRareWord)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(wordPair)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(clientWordPair)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return tramidoc::bench::runBenchmarks(argc, argv);
}
