// Reading benchmarks, on the corpus of tests/support/document_corpus.h (documents of the 15
// scanned types, Spanish and English, three layouts, six fonts, numbers, dates and countries in
// the forms documents use, a third turned a degree, a third specked), rendered to PDF and read
// through the import rules (1 bit, 200 dpi), then read with Tesseract 5 (Debian's fast spa+eng
// data):
// 1. the proposals against what each document says: right, wrong and none per field
//    ("Otros documentos" is named by nothing: no type proposed is its right answer);
// 2. the first page's proposals after capture, and a 20-page document's text, on one core
//    (Tesseract's threads held to one: OMP_THREAD_LIMIT=1), beside Tesseract's own command.
//
//   bench_reading --benchmark_filter=corpus    the accuracy table; TRAMIDOC_CORPUS_PER_TYPE
//                                              documents of each type (8), TRAMIDOC_CORPUS_MISSES
//                                              lists the misses, TRAMIDOC_CORPUS_DUMP=NAME the text
//
// January 2027, Release build, machine shared with other builds (load 8 to 14):
//
//   300 documents (20 a type)      right   wrong   none
//   Tipo                           99.3%    0.0%   0.7%
//   Numero                         93.7%    0.0%   6.3%
//   Fecha                         100.0%    0.0%   0.0%
//   Pais                           98.7%    0.0%   1.3%
//   by page: all four right / any wrong / some missing
//     clean   97.0% / 0.0% / 3.0%   turned 93.0% / 0.0% / 7.0%   specked 86.0% / 0.0% / 14.0%
//
//   180 documents (12 a type)      right   wrong   none
//   Tipo                           99.4%    0.0%   0.6%
//   Numero                         91.7%    1.7%   6.7%
//   Fecha                          98.9%    0.0%   1.1%
//   Pais                           97.2%    0.0%   2.8%
//   by page: clean 96.7% / 0.0% / 3.3%   turned 85.0% / 3.3% / 11.7%
//            specked 81.7% / 1.7% / 16.7%
//
//   first page's proposals (read + finders), one core    459 ms CPU
//   opening the reader (language data), once a thread     81 ms CPU
//   20-page document's text, one core                     16.9 s CPU
//   tesseract command on the same page                    not installed here (tesseract-ocr)
//
// The misses are specked or turned pages whose number the reading splits or misreads; a
// number with an O beside a digit (a zero as often) is left unproposed, which turned the wrong
// numbers of the 180 (5.6%) into none (the 1.7% left are digits misread as other digits). The
// corpus is read on four threads.

#include "reading/document_reading.h"
#include "reading/page_reader.h"
#include "reading/proposals.h"
#include "run_benchmarks.h"
#include "support/document_corpus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace tramidoc;

namespace {

const QString kLanguages = QStringLiteral("spa+eng");

struct Tally {
    int right = 0;
    int wrong = 0;
    int none = 0;
};

template <typename Value>
void count(Tally& tally, const std::optional<Value>& proposed, const std::optional<Value>& truth)
{
    if (!proposed) {
        // "Otros documentos" is named by nothing: no proposal is its right answer.
        ++(truth ? tally.none : tally.right);
    } else if (truth && *proposed == *truth) {
        ++tally.right;
    } else {
        ++tally.wrong;
    }
}

void corpus(benchmark::State& state)
{
    const int perType = qEnvironmentVariableIsSet("TRAMIDOC_CORPUS_PER_TYPE")
                            ? qEnvironmentVariableIntValue("TRAMIDOC_CORPUS_PER_TYPE")
                            : 8;
    for (auto _ : state) {
        const std::vector<test::CorpusChoice> choices = test::corpusChoices(perType, 2027);
        std::mutex lock;
        std::map<QString, Tally> tallies;
        // Documents by page condition: all four right, any wrong, else some missing.
        std::map<QString, Tally> pages;
        std::vector<QString> misses;
        const auto readOne = [&](const test::CorpusChoice& choice) {
            const test::CorpusDocument document = test::corpusDocument(choice);
            // Documents go across the threads already: one engine each, kept by the thread.
            const Stoppable<QString> text = readDocumentText(kLanguages, document.pages, {}, {}, 1);
            const ReadingProposals proposals = proposalsFrom(text.value_or(QString()));
            const std::lock_guard guard(lock);
            const QString page = choice.rotated ? QStringLiteral("turned")
                                 : choice.noisy ? QStringLiteral("specked")
                                                : QStringLiteral("clean");
            Tally& whole = pages[page];
            const bool allRight =
                proposals.tipo == document.tipo && proposals.numero == document.numero &&
                proposals.fecha == document.fecha && proposals.pais == document.pais;
            const bool anyWrong = (proposals.tipo && proposals.tipo != document.tipo) ||
                                  (proposals.numero && proposals.numero != document.numero) ||
                                  (proposals.fecha && proposals.fecha != document.fecha) ||
                                  (proposals.pais && proposals.pais != document.pais);
            ++(allRight ? whole.right : anyWrong ? whole.wrong : whole.none);
            if (qEnvironmentVariable("TRAMIDOC_CORPUS_DUMP") == document.name) {
                std::printf("%s\n", qPrintable(text.value_or(QString())));
                document.pages.get_item(0).image().save(document.name + QStringLiteral(".png"));
            }
            count(tallies[QStringLiteral("Tipo")], proposals.tipo, document.tipo);
            count(tallies[QStringLiteral("Numero")], proposals.numero,
                  std::optional<QString>(document.numero));
            count(tallies[QStringLiteral("Fecha")], proposals.fecha,
                  std::optional<QDate>(document.fecha));
            count(tallies[QStringLiteral("Pais")], proposals.pais,
                  std::optional<int>(document.pais));
            const auto miss = [&](const char* field, bool right, const QString& got,
                                  const QString& want) {
                if (!right) {
                    misses.push_back(
                        QStringLiteral("%1 %2: %3 (is %4)")
                            .arg(document.name, QString::fromLatin1(field), got, want));
                }
            };
            miss("numero", proposals.numero == document.numero,
                 proposals.numero.value_or(QStringLiteral("-")), document.numero);
            miss("fecha", proposals.fecha == document.fecha,
                 proposals.fecha ? proposals.fecha->toString(Qt::ISODate) : QStringLiteral("-"),
                 document.fecha.toString(Qt::ISODate));
            miss("pais", proposals.pais == document.pais,
                 proposals.pais ? QString::number(*proposals.pais) : QStringLiteral("-"),
                 QString::number(document.pais));
            miss("tipo", proposals.tipo == document.tipo,
                 proposals.tipo ? QString::number(*proposals.tipo) : QStringLiteral("-"),
                 document.tipo ? QString::number(*document.tipo) : QStringLiteral("-"));
        };
        // Four readers, each taking the next document not yet taken.
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> readers;
        for (int r = 0; r < 4; ++r) {
            readers.emplace_back([&] {
                for (std::size_t i = next++; i < choices.size(); i = next++) {
                    readOne(choices[i]);
                }
            });
        }
        for (auto& reader : readers) {
            reader.join();
        }
        const auto documents = static_cast<double>(choices.size());
        std::printf("\n%zu documents\n  field    right   wrong   none\n", choices.size());
        for (const char* field : {"Tipo", "Numero", "Fecha", "Pais"}) {
            const Tally& t = tallies[QString::fromLatin1(field)];
            std::printf("  %-7s %5.1f%%  %5.1f%%  %5.1f%%\n", field, 100.0 * t.right / documents,
                        100.0 * t.wrong / documents, 100.0 * t.none / documents);
            state.counters[std::string(field) + "_right%"] = 100.0 * t.right / documents;
            state.counters[std::string(field) + "_wrong%"] = 100.0 * t.wrong / documents;
        }
        std::printf("  page     all four right   any wrong   some missing\n");
        for (const auto& [page, t] : pages) {
            const double count = t.right + t.wrong + t.none;
            std::printf("  %-8s %9.1f%%  %10.1f%%  %11.1f%%\n", qPrintable(page),
                        100.0 * t.right / count, 100.0 * t.wrong / count, 100.0 * t.none / count);
        }
        if (qEnvironmentVariableIsSet("TRAMIDOC_CORPUS_MISSES")) {
            for (const QString& line : misses) {
                std::printf("  miss %s\n", qPrintable(line));
            }
        }
    }
}
BENCHMARK(corpus)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// From the captured page to the four proposals.
void firstPageProposals(benchmark::State& state)
{
    const test::CorpusDocument document =
        test::corpusDocument({.typeIndex = 0, .variant = 0, .seed = 7, .pages = 1});
    PageReader reader(kLanguages);
    for (auto _ : state) {
        const ReadingProposals proposals =
            proposalsFrom(reader.read(document.pages.get_item(0)).value());
        benchmark::DoNotOptimize(proposals);
    }
}
BENCHMARK(firstPageProposals)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The language data loaded: paid once per reading thread.
void openReader(benchmark::State& state)
{
    for (auto _ : state) {
        PageReader reader(kLanguages);
        benchmark::DoNotOptimize(&reader);
    }
}
BENCHMARK(openReader)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The peer: Tesseract's own command on the same page, as a PNG, one thread.
void tesseractCommand(benchmark::State& state)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (program.isEmpty()) {
        state.SkipWithError("tesseract (tesseract-ocr) is not installed");
        return;
    }
    const test::CorpusDocument document =
        test::corpusDocument({.typeIndex = 0, .variant = 0, .seed = 7, .pages = 1});
    const QTemporaryDir folder;
    const QString page = folder.filePath(QStringLiteral("page.png"));
    document.pages.get_item(0).image().save(page);
    for (auto _ : state) {
        QProcess run;
        run.start(program, {page, QStringLiteral("stdout"), QStringLiteral("-l"), kLanguages});
        run.waitForFinished(-1);
        benchmark::DoNotOptimize(run.readAllStandardOutput());
    }
}
BENCHMARK(tesseractCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

void twentyPages(benchmark::State& state)
{
    const test::CorpusDocument document =
        test::corpusDocument({.typeIndex = 3, .variant = 1, .seed = 11, .pages = 20});
    PageReadingPool pool(kLanguages);
    for (auto _ : state) {
        const Stoppable<DocumentWords> text = pool.read(document.pages);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(twentyPages)->Iterations(1)->Unit(benchmark::kSecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    // Tesseract's OpenMP reads its thread limit when the program loads: start again with it.
    if (std::getenv("OMP_THREAD_LIMIT") == nullptr) {
        setenv("OMP_THREAD_LIMIT", "1", 1);
        execv("/proc/self/exe", argv);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QGuiApplication app(argc, argv);
    return tramidoc::bench::runBenchmarks(argc, argv);
}
