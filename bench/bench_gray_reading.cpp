// Recognition on the page before its threshold or after it, on real scans (../shared/corpus:
// scanned receipts, JPEG in colour and gray; invoices in five layouts, colour JPEG): each
// document captured as the import does it (1 bit, 200 dpi, straightened and cleaned), its gray
// copy kept, then read three ways: on the gray copy, on the 1-bit page, and as the reader
// chooses. Per folder: the mean word confidence, the words read, and how often the document's
// own number and date (truth.tsv) stand in the text, as a measure of what was read.
//
//   bench_gray_reading [FOLDER...]     TRAMIDOC_GRAY_EVERY=N reads every Nth document (1)
//                                      TRAMIDOC_GRAY_LIST lists each document's figures
//
// January 2027, Release build, 6 threads, TRAMIDOC_GRAY_EVERY=2 (32 receipts, 100 invoices):
//
//   receipts-scanned                 mean conf    words  number in  date in
//   gray copy (before threshold)          77.9    126.3         -      75%
//   1-bit page (stored)                   75.7    129.1         -      62%
//   chosen by mean word confidence        79.1    124.8         -      66%
//   the reader's choice                   78.2    124.3         -      72%   (15 read twice)
//   invoices-layouts
//   gray copy (before threshold)          91.0    140.3        83%    100%
//   1-bit page (stored)                   88.9    140.6        72%    100%
//   chosen by mean word confidence        91.3    139.8        84%    100%
//   the reader's choice                   91.0    140.3        83%    100%   (none read twice)
//
// The receipts' numbers are not judged in truth.tsv. The 1-bit pages of this program's adaptive
// threshold keep most of the faint print (about as many words as gray), but misread more of it:
// a few points of confidence apart, the gray reading holds the date more often, so the 1-bit
// reading is taken only when the engine is clearly surer of it.

#include "capture/file_capture.h"
#include "reading/page_reader.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

using namespace tramidoc;

namespace {

const QString kLanguages = QStringLiteral("spa+eng");

struct Truth {
    QString file;
    QString number;
    QDate date;
};

struct Reading {
    double meanConfidence = 0;
    PageWords read;
    int words = 0;
    bool number = false;
    bool date = false;
};

struct Document {
    Truth truth;
    Reading gray;
    Reading mono;
};

QString squeezed(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s"))).toUpper();
}

// The date in the forms documents print it: day, month and year in any order that keeps the year
// whole or two-digit, with any separator.
bool holdsDate(const QString& text, const QDate& date)
{
    if (!date.isValid()) {
        return false;
    }
    const QString d = QStringLiteral("0?%1").arg(date.day());
    const QString m = QStringLiteral("0?%1").arg(date.month());
    const QString y =
        QStringLiteral("(%1|%2)").arg(date.year()).arg(date.year() % 100, 2, 10, QLatin1Char('0'));
    const QString sep = QStringLiteral("\\s*[./-]\\s*");
    const QStringList forms = {d + sep + m + sep + y, m + sep + d + sep + y, y + sep + m + sep + d,
                               y + sep + d + sep + m};
    for (const QString& form : forms) {
        if (QRegularExpression(QStringLiteral("(^|\\D)") + form + QStringLiteral("($|\\D)"))
                .match(text)
                .hasMatch()) {
            return true;
        }
    }
    return false;
}

Reading measured(const PageWords& words, const Truth& truth)
{
    Reading reading;
    double sum = 0;
    for (const ReadWord& word : words.words) {
        sum += word.confidence;
    }
    reading.words = static_cast<int>(words.words.size());
    reading.meanConfidence = words.words.empty() ? 0 : sum / static_cast<double>(reading.words);
    reading.read = words;
    const QString text = words.text();
    reading.number = !truth.number.isEmpty() && squeezed(text).contains(squeezed(truth.number));
    reading.date = holdsDate(text, truth.date);
    return reading;
}

std::vector<Truth> truthOf(const QString& folder, int every)
{
    std::vector<Truth> truths;
    QFile file(folder + QStringLiteral("/truth.tsv"));
    if (!file.open(QIODevice::ReadOnly)) {
        return truths;
    }
    int row = 0;
    file.readLine();
    while (!file.atEnd()) {
        const QStringList cells = QString::fromUtf8(file.readLine()).chopped(1).split(u'\t');
        if (cells.size() < 4 || row++ % every != 0) {
            continue;
        }
        truths.push_back({.file = folder + QLatin1Char('/') + cells.at(0),
                          .number = cells.at(2),
                          .date = QDate::fromString(cells.at(3), Qt::ISODate)});
    }
    return truths;
}

void report(const QString& folder, const std::vector<Document>& documents)
{
    struct Sum {
        double meanConfidence = 0;
        double words = 0;
        int number = 0;
        int date = 0;
        int numbers = 0;
        int dates = 0;
    };
    Sum gray;
    Sum mono;
    Sum byMean;
    Sum byRule;
    int grayChosen = 0;
    int readTwice = 0;
    const auto add = [](Sum& sum, const Reading& r, const Truth& t) {
        sum.meanConfidence += r.meanConfidence;
        sum.words += r.words;
        sum.number += r.number ? 1 : 0;
        sum.date += r.date ? 1 : 0;
        sum.numbers += t.number.isEmpty() ? 0 : 1;
        sum.dates += t.date.isValid() ? 1 : 0;
    };
    for (const Document& d : documents) {
        add(gray, d.gray, d.truth);
        add(mono, d.mono, d.truth);
        add(byMean, d.mono.meanConfidence > d.gray.meanConfidence ? d.mono : d.gray, d.truth);
        const bool twice = d.gray.meanConfidence < kSureConfidence;
        const bool monoWins = twice && thresholdReadsBetter(d.gray.read, d.mono.read);
        readTwice += twice ? 1 : 0;
        grayChosen += monoWins ? 0 : 1;
        add(byRule, monoWins ? d.mono : d.gray, d.truth);
    }
    const double n = std::max<double>(1, static_cast<double>(documents.size()));
    std::printf("%s: %zu documents, the reader reads %d twice and takes the gray for %d\n",
                qPrintable(folder), documents.size(), readTwice, grayChosen);
    std::printf("  %-32s %10s %8s %10s %8s\n", "reading", "mean conf", "words", "number in",
                "date in");
    const auto line = [n](const char* name, const Sum& s) {
        std::printf("  %-32s %10.1f %8.1f %9.0f%% %7.0f%%\n", name, s.meanConfidence / n,
                    s.words / n, s.numbers ? 100.0 * s.number / s.numbers : 0.0,
                    s.dates ? 100.0 * s.date / s.dates : 0.0);
    };
    line("gray copy (before threshold)", gray);
    line("1-bit page (stored)", mono);
    line("chosen by mean word confidence", byMean);
    line("the reader's choice", byRule);
    if (qEnvironmentVariableIsSet("TRAMIDOC_GRAY_LIST")) {
        for (const Document& d : documents) {
            std::printf("    %s gray %.0f/%d/%d%d mono %.0f/%d/%d%d\n",
                        qPrintable(QFileInfo(d.truth.file).fileName()), d.gray.meanConfidence,
                        d.gray.words, d.gray.number, d.gray.date, d.mono.meanConfidence,
                        d.mono.words, d.mono.number, d.mono.date);
        }
    }
}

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
    QStringList folders = app.arguments().mid(1);
    if (folders.isEmpty()) {
        const QString corpus = QStringLiteral(TRAMIDOC_SOURCE_DIR "/../shared/corpus");
        folders = {corpus + QStringLiteral("/receipts-scanned"),
                   corpus + QStringLiteral("/invoices-layouts")};
    }
    const int every = std::max(1, qEnvironmentVariableIntValue("TRAMIDOC_GRAY_EVERY"));
    const ImportRules rules{2, 1, CleanupRules{.enderezar = true, .limpiar = true}};
    for (const QString& folder : folders) {
        const std::vector<Truth> truths = truthOf(folder, every);
        std::vector<Document> documents(truths.size());
        std::atomic<std::size_t> next = 0;
        std::atomic<int> kept = 0;
        std::vector<std::thread> threads;
        QElapsedTimer clock;
        clock.start();
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&] {
                for (std::size_t i = next++; i < truths.size(); i = next++) {
                    Document& d = documents[i];
                    d.truth = truths[i];
                    TPaginasImagen pages;
                    if (!cargar_de_archivo(pages, d.truth.file, true, rules, nullptr) ||
                        pages.empty()) {
                        continue;
                    }
                    const TPaginaImagen& page = pages.get_item(0);
                    PageReader& reader = threadReader(kLanguages);
                    TPaginaImagen mono = page;
                    mono.dropReadingRaster();
                    d.mono = measured(reader.readWords(mono).value(), d.truth);
                    if (page.hasReadingRaster()) {
                        ++kept;
                        const TPaginaImagen gray(page.readingRaster(), page.Params);
                        d.gray = measured(reader.readWords(gray).value(), d.truth);
                    } else {
                        d.gray = d.mono;
                    }
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        report(QDir(folder).dirName(), documents);
        std::printf("  gray copies kept: %d; %.0f s\n", kept.load(),
                    static_cast<double>(clock.elapsed()) / 1000.0);
    }
    return 0;
}
