// The reading measured on real documents (../shared/corpus beside the project's root, its
// README and each folder's truth.tsv): every file imported as `tramidocctl import` prepares a
// new document's pages (the import rules `init` leaves: black and white, 200 dpi, straightened,
// blank pages and borders taken off), its first page read into words as a new document's are,
// the proposals made from them, and each field counted right, wrong or none per folder.
//
//   bench_corpus_reading [--corpus DIR] [--cache DIR] [--jobs N] [--folder NAME] [--color N]
//                        [--misses] [--learn]
//
// --cache keeps each file's words as JSON in DIR (one folder per corpus folder) and reads them
// from there on the next run, so a change of the finders is measured in seconds; delete DIR
// when the reading of words changes. --color 1 reads the pages in gray instead of the rules'
// black and white, to see what the finders do on a better reading. --misses lists every proposal
// that is not right. --learn teaches each issuer (the files' name up to the first '-') the true
// values of its first three documents, through what a person's save learns, and measures the
// others with what was learnt.
//
// A number is compared without spaces, a leading '#' and case. A receipt's own number is not
// given: a proposal is wrong when it is one of the address's numbers (`not_numbers`), a GST
// number (twelve digits from 0) or a company registration number ("113825-W"), and otherwise
// "unjudged". A country in `countries_allowed` is "allowed" (not wrong) where none is judged.
//
// January 2027, Release build, 6 readers, machine shared with other builds:
//
//   the text finders over the first page's text (main before the finders on words):
//   invoices-layouts, 200     right   wrong   none
//     type                     0.0%    0.0%  100.0%
//     number                  14.5%    1.5%   84.0%
//     date                    81.0%    9.5%    9.5%
//     country                  0.0%   11.5%   78.5%   10.0% allowed
//   receipts-scanned, 63      right   wrong   none
//     number                   0.0%   27.0%   50.8%   22.2% unjudged
//     date                    50.8%    3.2%   46.0%
//     country                  0.0%    3.2%   92.1%    4.8% allowed
//
//   the finders on words (number and type; date and country still the text finders):
//   invoices-layouts, 200     right   wrong   none
//     type                    80.0%    0.0%   20.0%
//     number                  69.5%    0.0%   30.5%
//   receipts-scanned, 63
//     number                   0.0%    0.0%   76.2%   23.8% unjudged
//   the same finders on pages read in gray (--color 1): type 96.5% / 0 / 3.5%, number
//   70.0% / 0.5% / 29.5%; receipts' number 0 wrong.
//
//   with dates and countries on words, pages read on their gray copy and a number under its
//   title (same run, 12 readers):
//   invoices-layouts, 200     right   wrong   none
//     type                   100.0%    0.0%    0.0%
//     number                  91.0%    0.5%    8.5%
//     date                    95.0%    5.0%    0.0%
//     country                  0.0%    3.5%   21.0%   75.5% allowed
//   receipts-scanned, 63
//     number                   0.0%    0.0%   57.1%   42.9% unjudged
//     date                    81.0%    1.6%   17.5%
//     country                  0.0%    1.6%   17.5%   81.0% allowed
//
//   --learn (three documents of each layout saved, the other 185 read):
//     number                  90.8%    0.5%    8.6%
//     date                   100.0%    0.0%    0.0%
//
// What is left: numbers read with little confidence or a character too many are left
// unproposed; layout 4's year-day-month dates with a day of 12 or less come right only once the
// issuer is learnt.

#include "capture/file_capture.h"
#include "catalogue/configuration_settings.h"
#include "raster/document_pages.h"
#include "raster/page_words.h"
#include "reading/document_reading.h"
#include "reading/issuer_learning.h"
#include "reading/proposals.h"
#include "reading/proposals_json.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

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

// The documents of each issuer a person saves before the rest are read.
constexpr int kTaughtPerIssuer = 3;

struct Truth {
    QString file;
    std::optional<int> tipo;
    QString numero;
    std::optional<QDate> fecha;
    std::optional<int> pais;
    QList<int> allowed;
    QStringList notNumbers;
};

struct Tally {
    int right = 0;
    int wrong = 0;
    int none = 0;
    int other = 0; // proposed where nothing is judged: unjudged or allowed
    [[nodiscard]] int total() const { return right + wrong + none + other; }
};

std::vector<Truth> readTruth(const QString& folder)
{
    QFile file(folder + QStringLiteral("/truth.tsv"));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no truth.tsv in %s\n", qPrintable(folder));
        std::exit(1);
    }
    std::vector<Truth> rows;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList c = lines.at(i).split(QLatin1Char('\t'));
        if (c.size() < 5 || c.at(0).isEmpty()) {
            continue;
        }
        Truth t;
        t.file = c.at(0);
        if (!c.at(1).isEmpty()) {
            t.tipo = c.at(1).toInt();
        }
        t.numero = c.at(2);
        if (!c.at(3).isEmpty()) {
            t.fecha = QDate::fromString(c.at(3), Qt::ISODate);
        }
        if (!c.at(4).isEmpty()) {
            t.pais = c.at(4).toInt();
        }
        if (c.size() > 5) {
            for (const QString& code : c.at(5).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                t.allowed << code.toInt();
            }
        }
        if (c.size() > 6) {
            t.notNumbers = c.at(6).split(QLatin1Char(','), Qt::SkipEmptyParts);
        }
        rows.push_back(t);
    }
    return rows;
}

// The first page's words as a new document's are read: imported with the rules, then read
// until the first page is done.
PageWords readFirstPage(const QString& path, const QString& languages, int colour)
{
    // What `tramidocctl init` leaves a new installation (setNewImportRules).
    const ImportRules rules{
        .tratamiento_color = colour,
        .resolucion = 1,
        .cleanup = {.enderezar = true, .quitar_blancas = true, .limpiar = true}};
    TPaginasImagen pages;
    if (!cargar_de_archivo(pages, path, true, rules, nullptr) || pages.count() == 0) {
        return {};
    }
    PageWords first;
    const Stoppable<DocumentWords> read = readDocumentWords(
        languages, pages,
        [&first](int page, const PageWords& words) {
            if (page == 0) {
                first = words;
            }
            return false;
        },
        {}, 1);
    return first;
}

QString comparable(QString number)
{
    number.remove(QLatin1Char(' '));
    while (number.startsWith(QLatin1Char('#'))) {
        number.remove(0, 1);
    }
    return number.toUpper();
}

// A receipt's number that is surely another thing's: the address's, a tax or company number.
bool notTheReceipts(const QString& proposed, const Truth& truth)
{
    const QString value = comparable(proposed);
    for (const QString& other : truth.notNumbers) {
        if (comparable(other) == value) {
            return true;
        }
    }
    static const QRegularExpression gst(QStringLiteral("^0\\d{11}$"));
    static const QRegularExpression company(QStringLiteral("^\\d{3,8}-?[A-Z]$"));
    return gst.match(value).hasMatch() || company.match(value).hasMatch();
}

void print(const char* field, const Tally& t, bool withOther, const char* otherName)
{
    const double n = std::max(1, t.total());
    std::printf("  %-8s %4d  %5.1f%% %5.1f%% %5.1f%%", field, t.total(), 100.0 * t.right / n,
                100.0 * t.wrong / n, 100.0 * t.none / n);
    if (withOther) {
        std::printf(" %5.1f%% %s", 100.0 * t.other / n, otherName);
    }
    std::printf("   (%d / %d / %d", t.right, t.wrong, t.none);
    if (withOther) {
        std::printf(" / %d", t.other);
    }
    std::printf(")\n");
}

} // namespace

int main(int argc, char** argv)
{
    // Tesseract's OpenMP reads its thread limit when the program loads: start again with it.
    if (std::getenv("OMP_THREAD_LIMIT") == nullptr) {
        setenv("OMP_THREAD_LIMIT", "1", 1);
        execv("/proc/self/exe", argv);
    }
    const QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption corpusOption(QStringLiteral("corpus"), QStringLiteral("corpus"),
                                          QStringLiteral("DIR"),
                                          QStringLiteral(TRAMIDOC_SOURCE_DIR "/../shared/corpus"));
    const QCommandLineOption cacheOption(QStringLiteral("cache"), QStringLiteral("words cache"),
                                         QStringLiteral("DIR"));
    const QCommandLineOption jobsOption(QStringLiteral("jobs"), QStringLiteral("readers"),
                                        QStringLiteral("N"), QStringLiteral("6"));
    const QCommandLineOption folderOption(QStringLiteral("folder"), QStringLiteral("one folder"),
                                          QStringLiteral("NAME"));
    const QCommandLineOption colourOption(
        QStringLiteral("color"), QStringLiteral("colour rule: 2 black and white (init's), 1 gray"),
        QStringLiteral("N"), QStringLiteral("2"));
    const QCommandLineOption missesOption(QStringLiteral("misses"), QStringLiteral("list misses"));
    const QCommandLineOption learnOption(
        QStringLiteral("learn"),
        QStringLiteral("teach each issuer (the file name's prefix) its first documents' values"));
    parser.addOptions({corpusOption, cacheOption, jobsOption, folderOption, colourOption,
                       missesOption, learnOption});
    parser.process(app);
    const QString corpus = parser.value(corpusOption);
    const QString cache = parser.value(cacheOption);
    const int jobs = std::max(1, parser.value(jobsOption).toInt());
    const int colour = parser.value(colourOption).toInt();
    const bool learn = parser.isSet(learnOption);
    const QString languages = ConfigurationSettings{}.idiomasLectura;
    QStringList folders{QStringLiteral("invoices-layouts"), QStringLiteral("receipts-scanned")};
    if (parser.isSet(folderOption)) {
        folders = {parser.value(folderOption)};
    }

    QElapsedTimer clock;
    clock.start();
    for (const QString& folder : folders) {
        const QString path = corpus + QLatin1Char('/') + folder;
        const std::vector<Truth> truths = readTruth(path);
        const bool receipts = folder.startsWith(QStringLiteral("receipts"));
        if (!cache.isEmpty()) {
            QDir().mkpath(cache + QLatin1Char('/') + folder);
        }
        std::mutex lock;
        std::map<QString, Tally> tallies;
        std::vector<QString> misses;
        std::vector<PageWords> read(truths.size());
        const auto readWords = [&](std::size_t index) {
            const Truth& truth = truths[index];
            const QString cached = cache.isEmpty()
                                       ? QString()
                                       : cache + QLatin1Char('/') + folder + QLatin1Char('/') +
                                             truth.file + QStringLiteral(".json");
            PageWords words;
            QFile file(cached);
            if (!cached.isEmpty() && file.open(QIODevice::ReadOnly)) {
                words = pageWordsFromJson(QJsonDocument::fromJson(file.readAll()).object());
            } else {
                words = readFirstPage(path + QLatin1Char('/') + truth.file, languages, colour);
                if (!cached.isEmpty() && file.open(QIODevice::WriteOnly)) {
                    file.write(QJsonDocument(pageWordsJson(words)).toJson(QJsonDocument::Compact));
                }
            }
            read[index] = std::move(words);
        };
        const auto measure = [&](const Truth& truth, const PageWords& words,
                                 const IssuerMemory& learnt) {
            const ReadingProposals p = learnt.apply(words, proposalsFrom(words));
            const std::lock_guard guard(lock);
            const auto miss = [&](const char* field, const QString& got, const QString& want) {
                misses.push_back(QStringLiteral("%1 %2: %3 (is %4)")
                                     .arg(truth.file, QString::fromLatin1(field), got, want));
            };
            // Type: judged only where the truth gives it.
            if (truth.tipo) {
                Tally& t = tallies[QStringLiteral("type")];
                if (!p.tipo) {
                    ++t.none;
                    miss("type", QStringLiteral("-"), QString::number(*truth.tipo));
                } else if (*p.tipo == *truth.tipo) {
                    ++t.right;
                } else {
                    ++t.wrong;
                    miss("type", QString::number(*p.tipo), QString::number(*truth.tipo));
                }
            }
            {
                Tally& t = tallies[QStringLiteral("number")];
                const QString want = truth.numero.isEmpty() ? QStringLiteral("?") : truth.numero;
                if (!p.numero) {
                    ++t.none;
                    if (!truth.numero.isEmpty()) {
                        miss("number", QStringLiteral("-"), want);
                    }
                } else if (!truth.numero.isEmpty()) {
                    if (comparable(*p.numero) == comparable(truth.numero)) {
                        ++t.right;
                    } else {
                        ++t.wrong;
                        miss("number", *p.numero, want);
                    }
                } else if (receipts && notTheReceipts(*p.numero, truth)) {
                    ++t.wrong;
                    miss("number", *p.numero,
                         QStringLiteral("not a tax, company or address number"));
                } else {
                    ++t.other;
                    miss("number(unjudged)", *p.numero, want);
                }
            }
            if (truth.fecha) {
                Tally& t = tallies[QStringLiteral("date")];
                const QString want = truth.fecha->toString(Qt::ISODate);
                if (!p.fecha) {
                    ++t.none;
                    miss("date", QStringLiteral("-"), want);
                } else if (*p.fecha == *truth.fecha) {
                    ++t.right;
                } else {
                    ++t.wrong;
                    miss("date", p.fecha->toString(Qt::ISODate), want);
                }
            }
            {
                Tally& t = tallies[QStringLiteral("country")];
                if (!p.pais) {
                    ++t.none;
                } else if (truth.pais && *p.pais == *truth.pais) {
                    ++t.right;
                } else if (!truth.pais && truth.allowed.contains(*p.pais)) {
                    ++t.other;
                } else {
                    ++t.wrong;
                    miss("country", QString::number(*p.pais),
                         truth.pais ? QString::number(*truth.pais) : QStringLiteral("?"));
                }
            }
        };
        std::atomic<std::size_t> next{0};
        std::vector<std::thread> readers;
        for (int r = 0; r < jobs; ++r) {
            readers.emplace_back([&] {
                for (std::size_t i = next++; i < truths.size(); i = next++) {
                    readWords(i);
                }
            });
        }
        for (std::thread& reader : readers) {
            reader.join();
        }
        // Learning: each issuer's first documents saved with their true values as a person
        // would, then the rest of its documents read; without learning, every document.
        IssuerMemory learnt;
        std::vector<bool> taught(truths.size(), false);
        if (learn) {
            std::vector<LearntIssuer> issuers;
            std::map<QString, int> seen;
            for (std::size_t i = 0; i < truths.size(); ++i) {
                const QString issuer = truths[i].file.section(QLatin1Char('-'), 0, 0);
                if (seen[issuer]++ >= kTaughtPerIssuer) {
                    continue;
                }
                taught[i] = true;
                const IssuerMemory memory(issuers);
                const LearntIssuer* known = memory.recognise(read[i]);
                const std::optional<LearntIssuer> updated =
                    learnFrom(read[i],
                              {.numero = truths[i].numero,
                               .fecha = truths[i].fecha.value_or(QDate()),
                               .pais = truths[i].pais.value_or(0)},
                              known);
                if (!updated) {
                    continue;
                }
                // Another layout of a known issuer comes back as a new one, as the catalogue
                // would store it.
                if (updated->id != 0) {
                    issuers[static_cast<std::size_t>(updated->id - 1)] = *updated;
                } else {
                    issuers.push_back(*updated);
                    issuers.back().id = static_cast<qint64>(issuers.size());
                }
            }
            learnt = IssuerMemory(issuers);
            std::printf("\n%s: learnt %zu issuers from %d documents each; the others read\n",
                        qPrintable(folder), issuers.size(), kTaughtPerIssuer);
        }
        std::size_t measured = 0;
        for (std::size_t i = 0; i < truths.size(); ++i) {
            if (!taught[i]) {
                measure(truths[i], read[i], learnt);
                ++measured;
            }
        }
        std::printf("\n%s: %zu documents\n  field       n  right  wrong   none\n",
                    qPrintable(folder), measured);
        print("type", tallies[QStringLiteral("type")], false, "");
        print("number", tallies[QStringLiteral("number")], receipts, "unjudged");
        print("date", tallies[QStringLiteral("date")], false, "");
        print("country", tallies[QStringLiteral("country")], true, "allowed");
        if (parser.isSet(missesOption)) {
            std::ranges::sort(misses);
            for (const QString& line : misses) {
                std::printf("  miss %s\n", qPrintable(line));
            }
        }
    }
    std::printf("\n%.1f s\n", static_cast<double>(clock.elapsed()) / 1000.0);
    return 0;
}
