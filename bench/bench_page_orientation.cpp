// Every page the right way up: the real pages of ../shared/corpus (colour JPEG invoices of five
// layouts and scanned shop receipts) fed at 0, 90, 180 and 270 degrees through the capture's
// orientation check, and pages with no text (photographs in halftone and dithered, in 1 bit and
// gray) fed the same four ways. Per angle: pages stored upright, turned wrongly, left as fed
// (the check unsure); each page alone, then with the pages of its folder as one feeder batch of
// ten (settleUnsurePages). Beside it the check's processor time per page (this thread, one
// Tesseract thread), and with TRAMIDOC_ORIENTATION_READ=N the words of every Nth page read after
// the capture at each angle against those read on the page fed upright (word recall).
//
//   bench_page_orientation            TRAMIDOC_ORIENTATION_MISSES=1 lists the pages not upright,
//                                     TRAMIDOC_CORPUS=FOLDER measures another folder's pages
//
// Budget: no page turned wrongly, no page without text turned.
//
// January 2027, Release build, a shared 15-core machine (load 25 to 30), 263 pages (200
// invoices, 63 receipts) and 30 pages without text, each fed four ways:
//
//   fed      alone: upright/wrong/as fed  batch of ten: upright/wrong/as fed  no text turned
//     0 deg        263 / 0 /  0                263 / 0 /  0                      0 of 30
//    90 deg        229 / 0 / 34                247 / 0 / 16                      0 of 30
//   180 deg        232 / 0 / 31                252 / 0 / 11                      0 of 30
//   270 deg        228 / 0 / 35                247 / 0 / 16                      0 of 30
//
// The invoices come upright 599 times in 600 alone, every time in batches; the receipts 90 in
// 189 alone (faint thermal print, too little for either detector), 146 in batches. Processor
// time of the check 216 ms a page fed upright, 226 ms fed turned (at most 0.7 s), nearly all
// of it Tesseract's page layout before its orientation classifier: Leptonica decides alone
// only on pages of plain running text. Word recall of every 5th page read after the capture,
// against the same page fed upright: 100.0% on every page stored upright, at every angle (the
// turns are exact, so the stored page is the upright one pixel for pixel).

#include "capture/file_capture.h"
#include "capture/import_rules.h"
#include "cleanup/page_orientation.h"
#include "reading/page_reader.h"
#include "support/photo_page.h"
#include "support/word_recall.h"

#include <QDir>
#include <QDirIterator>
#include <QGuiApplication>
#include <QHash>
#include <QRegularExpression>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace tramidoc;

namespace {

double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct Fed {
    QString name;
    int angle = 0;      // quarter turns clockwise the page was fed by
    TPaginaImagen page; // after the capture's rules
    double seconds = 0; // the orientation check's processor time
};

// The quarter turns clockwise the rules gave the page.
int turnsGiven(const TPaginaImagen& page)
{
    return page.orientation == PageOrientation::Turned ? page.clockwiseTurns : 0;
}

// The raw page fed `angle` quarter turns clockwise, then through the capture's rules.
Fed capture(const QString& name, const TPaginaImagen& raw, int angle)
{
    Fed fed{name, angle, raw, 0};
    if (angle != 0) {
        turnPage(fed.page, angle);
    }
    fed.page.orientation = PageOrientation::NotLooked;
    fed.page.clockwiseTurns = 0;
    const double start = threadSeconds();
    putUpright(fed.page);
    fed.seconds = threadSeconds() - start;
    ImportRules rules{2, 1, CleanupRules{true, true, true}, false};
    applyImportRules(fed.page, rules);
    fed.page.pack();
    return fed;
}

struct Tally {
    int upright = 0;
    int wrong = 0;
    int asFed = 0;
};

void count(Tally& tally, int angle, int given)
{
    if ((angle + given) % 4 == 0) {
        ++tally.upright;
    } else if (given != 0) {
        ++tally.wrong;
    } else {
        ++tally.asFed;
    }
}

template <typename Job> void onThreads(int count, const Job& job)
{
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = next++; i < count; i = next++) {
                job(i);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString corpus = qEnvironmentVariable(
        "TRAMIDOC_CORPUS", QStringLiteral(TRAMIDOC_SOURCE_DIR "/../shared/corpus"));
    std::vector<std::pair<QString, TPaginaImagen>> pages;
    QDirIterator files(corpus, {QStringLiteral("*.jpg"), QStringLiteral("*.png")}, QDir::Files,
                       QDirIterator::Subdirectories);
    QStringList names;
    while (files.hasNext()) {
        names << files.next();
    }
    names.sort();
    for (const QString& file : names) {
        TPaginasImagen read;
        if (cargar_de_archivo(read, file, false, {}, nullptr) && !read.empty()) {
            pages.emplace_back(QDir(corpus).relativeFilePath(file), read.get_item(0));
        }
    }
    std::vector<std::pair<QString, TPaginaImagen>> photos;
    for (unsigned seed = 1; seed <= 10; ++seed) {
        photos.emplace_back(QStringLiteral("halftone-%1").arg(seed), test::photoPage(seed, true));
        photos.emplace_back(QStringLiteral("dithered-%1").arg(seed), test::photoPage(seed, false));
        photos.emplace_back(QStringLiteral("gray-%1").arg(seed),
                            test::photoPage(seed, false, true));
    }
    std::printf("%zu corpus pages, %zu pages without text\n", pages.size(), photos.size());

    const auto run = [](const std::vector<std::pair<QString, TPaginaImagen>>& source) {
        std::vector<Fed> done(source.size() * 4);
        onThreads(static_cast<int>(done.size()), [&](int i) {
            const auto& [name, raw] = source.at(static_cast<std::size_t>(i / 4));
            done.at(static_cast<std::size_t>(i)) = capture(name, raw, i % 4);
        });
        return done;
    };
    std::vector<Fed> fed = run(pages);
    const std::vector<Fed> fedPhotos = run(photos);

    std::array<Tally, 4> alone{};
    std::array<Tally, 4> batched{};
    std::array<Tally, 4> noText{};
    std::vector<double> uprightSeconds;
    std::vector<double> turnedSeconds;
    const bool misses = qEnvironmentVariableIsSet("TRAMIDOC_ORIENTATION_MISSES");
    for (const Fed& one : fed) {
        count(alone.at(static_cast<std::size_t>(one.angle)), one.angle, turnsGiven(one.page));
        (one.angle == 0 ? uprightSeconds : turnedSeconds).push_back(one.seconds);
        if (misses && (one.angle + turnsGiven(one.page)) % 4 != 0) {
            std::printf("  %s fed %d: given %d (%s)\n", qPrintable(one.name), one.angle * 90,
                        turnsGiven(one.page) * 90,
                        one.page.orientation == PageOrientation::Unsure   ? "unsure"
                        : one.page.orientation == PageOrientation::NoText ? "no text"
                                                                          : "decided");
        }
    }
    for (const Fed& one : fedPhotos) {
        count(noText.at(static_cast<std::size_t>(one.angle)), one.angle, turnsGiven(one.page));
    }
    // Batches of ten pages of one folder fed the same way.
    for (int angle = 0; angle < 4; ++angle) {
        QHash<QString, std::vector<const Fed*>> folders;
        for (const Fed& one : fed) {
            if (one.angle == angle) {
                folders[one.name.section(QLatin1Char('/'), 0, 0)].push_back(&one);
            }
        }
        for (const auto& members : folders) {
            for (std::size_t from = 0; from < members.size(); from += 10) {
                TPaginasImagen batch;
                for (std::size_t i = from; i < std::min(members.size(), from + 10); ++i) {
                    batch.add(members[i]->page);
                }
                settleUnsurePages(batch);
                for (const TPaginaImagen& page : batch) {
                    count(batched.at(static_cast<std::size_t>(angle)), angle, turnsGiven(page));
                }
            }
        }
    }
    std::printf("\n%-8s %28s %28s %26s\n", "fed", "alone: upright/wrong/as fed",
                "batch: upright/wrong/as fed", "no text: turned of fed");
    for (int angle = 0; angle < 4; ++angle) {
        const Tally& a = alone.at(static_cast<std::size_t>(angle));
        const Tally& b = batched.at(static_cast<std::size_t>(angle));
        const Tally& n = noText.at(static_cast<std::size_t>(angle));
        std::printf("%3d deg  %14d / %3d / %3d %15d / %3d / %3d %18d of %zu\n", angle * 90,
                    a.upright, a.wrong, a.asFed, b.upright, b.wrong, b.asFed,
                    angle == 0 ? n.wrong : n.wrong + n.upright, photos.size());
    }
    const auto mean = [](const std::vector<double>& values) {
        double sum = 0;
        for (const double value : values) {
            sum += value;
        }
        return values.empty() ? 0.0 : 1000.0 * sum / static_cast<double>(values.size());
    };
    const auto largest = [](const std::vector<double>& values) {
        return values.empty() ? 0.0 : 1000.0 * *std::max_element(values.begin(), values.end());
    };
    std::printf("\ncheck's processor time per page: fed upright %.1f ms (at most %.1f), fed "
                "turned %.1f ms (at most %.1f)\n",
                mean(uprightSeconds), largest(uprightSeconds), mean(turnedSeconds),
                largest(turnedSeconds));

    const int every = qEnvironmentVariableIntValue("TRAMIDOC_ORIENTATION_READ");
    if (every > 0) {
        std::vector<std::size_t> chosen;
        for (std::size_t i = 0; i < pages.size(); i += static_cast<std::size_t>(every)) {
            chosen.push_back(i);
        }
        std::vector<std::array<double, 4>> recalls(chosen.size());
        onThreads(static_cast<int>(chosen.size()), [&](int c) {
            const std::size_t i = chosen.at(static_cast<std::size_t>(c));
            PageReader& reader = threadReader(QStringLiteral("spa+eng"));
            const auto words = [&](const TPaginaImagen& page) {
                return reader.read(page).value_or(QString()).split(
                    QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
            };
            const QStringList upright = words(fed.at(i * 4).page);
            for (int angle = 0; angle < 4; ++angle) {
                recalls.at(static_cast<std::size_t>(c)).at(static_cast<std::size_t>(angle)) =
                    test::wordRecall(upright,
                                     words(fed.at(i * 4 + static_cast<std::size_t>(angle)).page));
            }
        });
        std::printf("\nword recall against the page fed upright, %zu pages (all of them / "
                    "those stored upright):\n",
                    chosen.size());
        for (int angle = 0; angle < 4; ++angle) {
            double sum = 0;
            double uprightSum = 0;
            int upright = 0;
            for (std::size_t c = 0; c < chosen.size(); ++c) {
                const double r = recalls.at(c).at(static_cast<std::size_t>(angle));
                sum += r;
                const Fed& one = fed.at(chosen.at(c) * 4 + static_cast<std::size_t>(angle));
                if ((angle + turnsGiven(one.page)) % 4 == 0) {
                    uprightSum += r;
                    ++upright;
                }
            }
            std::printf("  fed %3d deg  %5.1f%% / %5.1f%% (%d pages)\n", angle * 90,
                        100.0 * sum / static_cast<double>(recalls.size()),
                        upright > 0 ? 100.0 * uprightSum / upright : 0.0, upright);
        }
    }
    return 0;
}
