/*
 * Builds image and PDF files in a scratch directory, reads them back through the project's readers
 * and compares the resulting pages with what was drawn. Most tests go through cargar_de_archivo,
 * which fills a page list and returns false after reporting an error; a few call loadFromBytes,
 * readImages or OrderedPagePool directly, and readImages reports failure by throwing Error.
 * Fixtures come from Qt, from hand-laid bytes, and from the external programs tiffcp, gs and
 * whatever test::convert runs, so those tools must be installed. Qt Test runs a slot once for each
 * row of its _data partner, and every run gets a fresh environment in env_.
 */
#include "capture/file_capture.h"
#include "common/error.h"
#include "common/progress.h"
#include "imagestore/image_store.h"
#include "raster/image_limits.h"
#include "raster/image_readers.h"
#include "raster/ordered_pool.h"
#include "raster/page_loading.h"
#include "raster/tiff_codec.h"
#include "raster/transforms.h"
#include "support/damaged_images.h"
#include "support/image_fixtures.h"
#include "support/isolated_environment.h"
#include "support/pdf_pages.h"
#include "support/recording_notifier.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>

using namespace tramidoc;

namespace {

// A run-length BMP (compression 1 for 8 bits, 2 for 4 bits), bottom row first, as the format
// lays it out: file header, 40-byte information header, palette, runs.
QByteArray bmpRle(int bits, int width, int height, const QList<QRgb>& palette,
                  const QByteArray& runs)
{
    // The offsets written here count from the start of this 40-byte header, so a field's place in
    // the whole file is 14 more: the bit depth at 14 lands on byte 28. A positive height is what
    // tells a reader that the bottom row comes first.
    QByteArray info(40, '\0');
    qToLittleEndian<quint32>(40, info.data());
    qToLittleEndian<qint32>(width, info.data() + 4);
    qToLittleEndian<qint32>(height, info.data() + 8);
    qToLittleEndian<quint16>(1, info.data() + 12);
    qToLittleEndian<quint16>(static_cast<quint16>(bits), info.data() + 14);
    qToLittleEndian<quint32>(bits == 8 ? 1 : 2, info.data() + 16);
    qToLittleEndian<quint32>(static_cast<quint32>(runs.size()), info.data() + 20);
    // BMP stores pixels per metre: 7874 x 0.0254 = 199.9996, which the tests expect to come back
    // as exactly 200.
    qToLittleEndian<qint32>(7874, info.data() + 24); // 200 dpi
    qToLittleEndian<qint32>(7874, info.data() + 28);
    // The palette length is written out because zero in this field would mean a full palette, 256
    // colours at 8 bits, and a reader would then take the runs for colours.
    qToLittleEndian<quint32>(static_cast<quint32>(palette.size()), info.data() + 32);
    QByteArray colors;
    for (const QRgb c : palette) {
        // BMP palette entries are blue, green, red and a filler byte, the reverse of the usual
        // order.
        colors.append(static_cast<char>(qBlue(c)));
        colors.append(static_cast<char>(qGreen(c)));
        colors.append(static_cast<char>(qRed(c)));
        colors.append('\0');
    }
    QByteArray header(14, '\0');
    header[0] = 'B';
    header[1] = 'M';
    // The pixel data begins after both headers and 4 bytes per colour: with three colours, 14 + 40
    // + 12 = 66. This offset goes to byte 10 and the size of the whole file to byte 2, so both
    // have to be computed after the palette is built.
    const qsizetype start = 14 + info.size() + colors.size();
    qToLittleEndian<quint32>(static_cast<quint32>(start + runs.size()), header.data() + 2);
    qToLittleEndian<quint32>(static_cast<quint32>(start), header.data() + 10);
    return header + info + colors + runs;
}

// Takes ints so that values above 127 can be written plainly in a braced list, where a list of
// char would reject them as narrowing. Each value keeps its low 8 bits, so callers split larger
// numbers into bytes themselves.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (const int v : values) {
        b.append(static_cast<char>(v));
    }
    return b;
}

} // namespace

// Each test builds a file, reads it and checks pages, resolution, depth and messages. Page lists
// are often reused between reads on purpose, because a read has to replace what the list held, and
// a failed one has to leave it empty.
class TestImageReaders : public QObject {
    Q_OBJECT

private:
    // Null outside the span between init and cleanup. Qt Test calls a _data slot before init, so
    // _data slots must not touch it.
    std::unique_ptr<test::IsolatedEnvironment> env_;

    // Uses one fixed name, so two calls within a test give the same path. A test that needs two
    // different PDFs at once has to name the second itself.
    [[nodiscard]] QString pdfOfPages(int pages) const
    {
        return test::writePdfOfPages(env_->path(QStringLiteral("doc.pdf")), pages);
    }

private slots:
    // Runs before every data row, not just once per test function, so files left by one row cannot
    // be picked up by the next.
    void init() { env_ = std::make_unique<test::IsolatedEnvironment>(); }
    void cleanup() { env_.reset(); }

    void readsEveryFormatFromContent_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QList<int>>("dpis");
        QTest::addColumn<int>("bits");

        // The options are split at each space, so an argument that contains a space itself, such
        // as a drawing command, cannot pass through this helper and has to be given as its own
        // list item.
        const QStringList inch{QStringLiteral("-units"), QStringLiteral("PixelsPerInch")};
        auto o = [](const char* text) { return QString::fromLatin1(text).split(u' '); };
        // The two axes differ so that a reader that swaps them, or copies one to the other, fails
        // here.
        QTest::newRow("tiff g3 own x and y resolution")
            << inch + o("-density 150x300 -monochrome -compress Fax") << "tif"
            << QList<int>{150, 300} << 1;
        QTest::newRow("tiff g4 tiled") << inch + o("-density 200 -monochrome -compress Group4 "
                                                   "-define tiff:tile-geometry=32x32")
                                       << "tif" << QList<int>{200, 200} << 1;
        QTest::newRow("tiff 1 bit min-is-black")
            << inch + o("-density 200 -monochrome -depth 1 -compress None "
                        "-define quantum:polarity=min-is-black")
            << "tif" << QList<int>{200, 200} << 1;
        QTest::newRow("tiff lzw gray") << inch + o("-density 100 -type Grayscale -compress LZW")
                                       << "tif" << QList<int>{100, 100} << 8;
        // The file holds 16 bits per sample, yet the page is expected in 8.
        QTest::newRow("tiff 16 bit gray")
            << inch + o("-density 100 -type Grayscale -depth 16 -compress Zip") << "tif"
            << QList<int>{100, 100} << 8;
        QTest::newRow("tiff jpeg rgb") << inch + o("-density 300 -type TrueColor -compress JPEG")
                                       << "tif" << QList<int>{300, 300} << 24;
        QTest::newRow("tiff packbits palette")
            << inch + o("-density 300 -type Palette -compress RLE") << "tif" << QList<int>{300, 300}
            << 24;
        QTest::newRow("tiff cmyk")
            << inch + o("-density 300 -colorspace CMYK -depth 8 -alpha off -compress LZW") << "tif"
            << QList<int>{300, 300} << 24;
        // 78.74 per centimetre x 2.54 = 199.9996 per inch, so this row passes only if the unit is
        // converted and the result rounded, since cutting off the fraction would give 199.
        QTest::newRow("tiff centimetres")
            << o("-units PixelsPerCentimeter -density 78.74 -type TrueColor -compress Zip") << "tif"
            << QList<int>{200, 200} << 24;
        QTest::newRow("jpeg") << inch + o("-density 300") << "jpg" << QList<int>{300, 300} << 24;
        QTest::newRow("bmp") << inch + o("-density 200 -type TrueColor") << "bmp"
                             << QList<int>{200, 200} << 24;
        // GIF keeps no resolution: Qt's default.
        QTest::newRow("gif") << QStringList() << "gif" << QList<int>{96, 96} << 24;
    }

    void readsEveryFormatFromContent()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, format);
        QFETCH(QList<int>, dpis);
        QFETCH(int, bits);

        // The extension is needed at this point, because ImageMagick picks the output format from
        // it.
        const QString source = env_->path(QStringLiteral("fixture.") + format);
        // Draws a white 64 x 48 sheet with a black block over the top left quarter and a red one
        // over the bottom right. The row's options come after the drawing, so they act on the
        // finished picture.
        QVERIFY(test::convert(QStringList{QStringLiteral("-size"), QStringLiteral("64x48"),
                                          QStringLiteral("xc:white"), QStringLiteral("-fill"),
                                          QStringLiteral("black"), QStringLiteral("-draw"),
                                          QStringLiteral("rectangle 0,0 31,23"),
                                          QStringLiteral("-fill"), QStringLiteral("red"),
                                          QStringLiteral("-draw"),
                                          QStringLiteral("rectangle 32,24 63,47")} +
                              options + QStringList{source}));
        // The extension says nothing: the content decides.
        const QString file = env_->path(QStringLiteral("fixture.bin"));
        QVERIFY(QFile::rename(source, file));

        test::RecordingNotifier notifier;
        TPaginasImagen pages;
        // With false as the third argument the import rules are not applied, so depth and
        // resolution come back as the file has them.
        QVERIFY(cargar_de_archivo(pages, file, false, {}, nullptr));
        QCOMPARE(pages.count(), 1);
        const TPaginaImagen& p = pages.get_item(0);
        QCOMPARE(p.image().size(), QSize(64, 48));
        QCOMPARE(p.Params.DpiX, dpis[0]);
        QCOMPARE(p.Params.DpiY, dpis[1]);
        if (bits == 24 && format == QStringLiteral("tif")) {
            // Palette and CMYK pages may come back as whatever holds their colours best.
            QVERIFY(bitsPerPixel(p) >= 8);
        } else {
            QCOMPARE(bitsPerPixel(p), bits);
        }
        // Pixel 2,2 lies in the black block and 60,2 in the white top right quarter. The limits of
        // 64 and 192 leave room for the small changes JPEG makes to flat colours.
        QVERIFY(qGray(p.image().pixel(2, 2)) < 64);
        QVERIFY(qGray(p.image().pixel(60, 2)) > 192);
        QVERIFY(notifier.errors().isEmpty());
    }

    void readsEveryPageOfMultiPageFiles()
    {
        // Pages of their own resolution and size, joined by libtiff's own tool.
        QStringList parts;
        // The width follows from the resolution, dpi / 10 + 20, so the pages are 30, 40 and 50
        // pixels wide. A page out of order, or one given its neighbour's resolution, shows up in
        // the checks below.
        for (const int dpi : {100, 200, 300}) {
            parts << env_->path(QStringLiteral("p%1.tif").arg(dpi));
            QVERIFY(test::convert(QStringList{
                QStringLiteral("-size"), QStringLiteral("%1x20").arg(dpi / 10 + 20),
                QStringLiteral("xc:gray"), QStringLiteral("-units"),
                QStringLiteral("PixelsPerInch"), QStringLiteral("-density"), QString::number(dpi),
                QStringLiteral("-compress"), QStringLiteral("LZW"), parts.last()}));
        }
        const QString tif = env_->path(QStringLiteral("tres.tif"));
        QProcess tiffcp;
        // tiffcp takes its last argument as the output file and the ones before it as input, in
        // page order.
        tiffcp.start(QStringLiteral("tiffcp"), parts + QStringList{tif});
        QVERIFY(tiffcp.waitForFinished());
        QCOMPARE(tiffcp.exitCode(), 0);
        const QString gif = env_->path(QStringLiteral("tres.gif"));
        // Three images in one command become the three frames of the GIF: white, black and red.
        QVERIFY(test::convert(
            QString::fromLatin1("-size 30x20 xc:white -size 30x20 xc:black -size 30x20 xc:red")
                .split(u' ') +
            QStringList{gif}));

        TPaginasImagen pages;
        QVERIFY(cargar_de_archivo(pages, tif, false, {}, nullptr));
        QCOMPARE(pages.count(), 3);
        QCOMPARE(pages.get_item(0).image().width(), 30);
        QCOMPARE(pages.get_item(1).image().width(), 40);
        QCOMPARE(pages.get_item(2).image().width(), 50);
        QCOMPARE(pages.get_item(0).Params.DpiX, 100);
        QCOMPARE(pages.get_item(1).Params.DpiX, 200);
        QCOMPARE(pages.get_item(2).Params.DpiX, 300);

        // The same list is filled again. Its count must be 3 and not 6, because a read replaces
        // the earlier pages.
        QVERIFY(cargar_de_archivo(pages, gif, false, {}, nullptr));
        QCOMPARE(pages.count(), 3);
        QVERIFY(qGray(pages.get_item(0).image().pixel(5, 5)) > 192);
        QVERIFY(qGray(pages.get_item(1).image().pixel(5, 5)) < 64);
        QCOMPARE(QColor(pages.get_item(2).image().pixel(5, 5)), QColor(Qt::red));

        QVERIFY(cargar_de_archivo(pages, pdfOfPages(3), false, {}, nullptr));
        QCOMPARE(pages.count(), 3);
        for (const TPaginaImagen& p : pages) {
            QCOMPARE(p.Params.DpiX, 200);
            QCOMPARE(p.Params.DpiY, 200);
            QCOMPARE(bitsPerPixel(p), 8);
            // A4 is 210 x 297 mm, which at 200 dpi is 1653.5 x 2338.6 pixels. The tolerance of one
            // pixel allows for rounding either way.
            QVERIFY(qAbs(p.image().width() - 1654) <= 1);
            QVERIFY(qAbs(p.image().height() - 2339) <= 1);
            QVERIFY(qGray(p.image().pixel(10, 10)) < 64);
            QVERIFY(qGray(p.image().pixel(1000, 2000)) > 192);
        }
    }

    void importRulesApplyOnlyToNewDocuments()
    {
        const QString jpg = env_->path(QStringLiteral("color.jpg"));
        // The drawing command contains a space, so it goes in as an item of its own between the
        // two split strings.
        QVERIFY(
            test::convert(QString::fromLatin1("-size 90x70 xc:white -fill navy -draw").split(u' ') +
                          QStringList{QStringLiteral("rectangle 0,0 40,30")} +
                          QString::fromLatin1("-units PixelsPerInch -density 300").split(u' ') +
                          QStringList{jpg}));

        // Records each value it is given, so the test can see both the final 100 and, in the
        // second read, that the bar was never touched.
        struct Barra final : ProgressBar {
            QList<int> values;
            void setValue(int v) override { values << v; }
        } barra;
        TPaginasImagen pages;
        QVERIFY(cargar_de_archivo(pages, jpg, true, ImportRules{2, 1}, &barra));
        QCOMPARE(pages.count(), 1);
        QCOMPARE(bitsPerPixel(pages.get_item(0)), 1);
        // At 300 dpi the sheet is 90 x 70. At 200 dpi that makes 90 x 200 / 300 = 60 and 70 x 200
        // / 300 = 46.67, rounded to 47.
        QCOMPARE(pages.get_item(0).image().size(), QSize(60, 47)); // the same paper at 200 dpi
        QCOMPARE(pages.get_item(0).Params.DpiX, 200);
        QCOMPARE(barra.values.last(), 100);

        // Emptied so that the last check sees only what the second read reports. That read gets
        // the same rules but the flag false, and must keep the 24 bits and the 300 dpi.
        barra.values.clear();
        QVERIFY(cargar_de_archivo(pages, jpg, false, ImportRules{2, 1}, &barra));
        QCOMPARE(bitsPerPixel(pages.get_item(0)), 24);
        QCOMPARE(pages.get_item(0).Params.DpiX, 300);
        QVERIFY(barra.values.isEmpty());
    }

    // Black and white is decided page by page: drawing and text straight to one bit, where a
    // light stamp is ink and a pale tint is paper; a scanned page through the adaptive threshold,
    // which keeps its shaded paper white where one level for the page would blacken it.
    void aPdfPageIsReducedByWhatItHolds()
    {
        const QString path = env_->path(QStringLiteral("mixed.pdf"));
        QImage scan(800, 400, QImage::Format_Grayscale8);
        for (int y = 0; y < scan.height(); ++y) {
            uchar* line = scan.scanLine(y);
            for (int x = 0; x < scan.width(); ++x) {
                // Falls from 240 at the left edge to 101 at the right one: at x = 799, 140 x 799 /
                // 800 gives 139 in whole numbers. A single level of 128, for example, would turn
                // everything from column 646 onwards black.
                line[x] = static_cast<uchar>(240 - 140 * x / scan.width()); // light falling off
            }
        }
        {
            // The inner block matters: at its end the painter is destroyed first and the writer
            // after it, which completes the file. Read any earlier, the PDF would be unfinished.
            QPdfWriter pdf(path);
            pdf.setPageSize(QPageSize(QPageSize::A4));
            // Sets the painter's unit to 1/200 inch, the resolution at which the page is rendered
            // later, so these rectangles can be checked at the same pixel coordinates. The zero
            // margins keep the origin at the corner of the paper. Both are set before the painter
            // starts.
            pdf.setResolution(200);
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter(&pdf);
            painter.fillRect(QRect(100, 100, 400, 100), QColor(220, 230, 245)); // a tint
            painter.fillRect(QRect(100, 300, 400, 100), QColor(153, 153, 153)); // a light stamp
            painter.fillRect(QRect(100, 500, 400, 20), Qt::black);
            pdf.newPage();
            painter.drawImage(QRect(100, 100, 800, 400), scan);
        }
        // Gives the share of ink in an area, from 0.0 to 1.0, by adding up palette indexes. It
        // works only on one-bit images where index 1 is ink; on a gray page the sum would mean
        // nothing. QRect's bottom and right belong to the area, hence the <= in both loops.
        const auto inkIn = [](const QImage& image, const QRect& area) {
            int ink = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x) {
                    ink += image.pixelIndex(x, y);
                }
            }
            return static_cast<double>(ink) / (area.width() * area.height());
        };
        TPaginasImagen pages;
        QVERIFY(cargar_de_archivo(pages, path, true, ImportRules{2, 1}, nullptr));
        QCOMPARE(pages.count(), 2);
        const QImage drawn = pages.get_item(0).image();
        QCOMPARE(bitsPerPixel(pages.get_item(0)), 1);
        // The sampled areas lie inside the drawn ones, so soft edges do not count and the results
        // can be exact. The tint has a gray value of 228 and must leave no ink at all, while the
        // stamp at 153 must be solid, so the level that divides them has to lie between the two.
        QCOMPARE(inkIn(drawn, QRect(120, 120, 360, 60)), 0.0);
        QCOMPARE(inkIn(drawn, QRect(120, 320, 360, 60)), 1.0);
        QCOMPARE(inkIn(drawn, QRect(120, 502, 360, 16)), 1.0);
        const QImage scanned = pages.get_item(1).image();
        QCOMPARE(bitsPerPixel(pages.get_item(1)), 1);
        // The sample stays 20 pixels inside the scan. One per cent of 760 x 360 allows fewer than
        // 2736 stray ink pixels.
        QVERIFY(inkIn(scanned, QRect(120, 120, 760, 360)) < 0.01);

        // Kept in gray, a page is rendered in gray whatever it holds.
        QVERIFY(cargar_de_archivo(pages, path, true, ImportRules{0, 1}, nullptr));
        QCOMPARE(bitsPerPixel(pages.get_item(0)), 8);
        QCOMPARE(bitsPerPixel(pages.get_item(1)), 8);
    }

    // PDF pages are rendered and prepared on several threads, the pages of a TIFF prepared on
    // several while the next ones are decoded.
    void aLongFileIsPreparedOnSeveralThreadsInPageOrder_data()
    {
        QTest::addColumn<bool>("pdf");
        QTest::newRow("pdf") << true;
        QTest::newRow("colour tiff") << false;
    }

    void aLongFileIsPreparedOnSeveralThreadsInPageOrder()
    {
        QFETCH(bool, pdf);
        // Page i has its block i inches down: the order shows in the pixels.
        const QString path =
            env_->path(pdf ? QStringLiteral("order.pdf") : QStringLiteral("order.tif"));
        constexpr int kPages = 9;
        if (pdf) {
            QPdfWriter writer(path);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setResolution(100);
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            QPainter painter(&writer);
            for (int i = 0; i < kPages; ++i) {
                // The writer begins with a page already open, so a call for the first block would
                // put a blank page in front.
                if (i > 0) {
                    writer.newPage();
                }
                // At 100 dpi this rectangle covers the same paper as the one in the TIFF branch: x
                // from 100 to 300 doubles to 200 to 600 at 200 dpi, and the top at 100 x i + 20
                // doubles to 200 x i + 40. One probe can therefore serve both files.
                painter.fillRect(QRect(100, 100 * i + 20, 200, 60), Qt::black);
            }
        } else {
            TPaginasImagen colour;
            for (int i = 0; i < kPages; ++i) {
                // The reference is used only until the next page is added.
                TPaginaImagen& page = colour.add();
                QImage sheet(1654, 2339, QImage::Format_RGB888);
                sheet.fill(QColor(250, 240, 220));
                // The painter is a temporary that ends with this statement, so the drawing is
                // complete before the sheet is handed to the page.
                QPainter(&sheet).fillRect(QRect(200, 200 * i + 40, 400, 120), Qt::black);
                page.setImage(sheet);
                // The sheet is A4 only at this resolution. At 200 dpi it already matches the
                // target of the import rules, so the blocks stay where the probe looks for them.
                page.Params.DpiX = page.Params.DpiY = 200;
                page.Params.Compression = compression::kLzw;
            }
            tiff::writePreservingDepth(colour, path);
        }
        // Finds which inch holds the block and returns -1 if none does. Block i covers rows 200 x
        // i + 40 to 200 x i + 159 and columns 200 to 599, so the probe at column 400, row 200 x i
        // + 100 falls well inside it. The page must already be one-bit, with index 1 as ink.
        const auto blockAt = [](const TPaginaImagen& page) {
            for (int inch = 0; inch < kPages; ++inch) {
                if (page.image().pixelIndex(400, 200 * inch + 100) == 1) {
                    return inch;
                }
            }
            return -1;
        };

        struct Bar final : ProgressBar {
            QList<int> values;
            void setValue(int v) override { values << v; }
        } bar;
        TPaginasImagen pages;
        QVERIFY(cargar_de_archivo(pages, path, true, ImportRules{2, 1}, &bar));
        QCOMPARE(pages.count(), kPages);
        for (int i = 0; i < kPages; ++i) {
            QCOMPARE(bitsPerPixel(pages.get_item(i)), 1);
            QCOMPARE(blockAt(pages.get_item(i)), i);
        }
        // Pages may finish out of order on the threads, but the progress shown must never go back.
        QVERIFY(std::is_sorted(bar.values.begin(), bar.values.end()));
        QCOMPARE(bar.values.last(), 100);

        // A failure while preparing or receiving a page stops the reading and reaches the
        // caller, with the pages before it received in order.
        for (const bool inPrepare : {true, false}) {
            QList<int> received;
            const auto failAtFourth = [](int number) {
                if (number == 4) {
                    throw Error(QStringLiteral("cuarta"));
                }
            };
            QVERIFY_THROWS_EXCEPTION(Error, readImages(
                                                path,
                                                [&](TPaginaImagen page, int number, int) {
                                                    // Throws before the number is recorded, so the
                                                    // fourth page is missing from the list in this pass
                                                    // as well.
                                                    if (!inPrepare) {
                                                        failAtFourth(number);
                                                    }
                                                    // The value recorded is read from the pixels, not
                                                    // from the number argument, so it shows which page
                                                    // really arrived. Block 0 belongs to page 1, hence
                                                    // the added one. Nothing locks the list, so the test
                                                    // relies on the receiver running one call at a time.
                                                    received << blockAt(page) + 1;
                                                },
                                                [&](TPaginaImagen& page) {
                                                    // The reduction to one bit has to come first,
                                                    // because blockAt reads palette indexes. This
                                                    // callback gets no page number, so it knows the
                                                    // fourth page by its block, which counts from zero
                                                    // and is therefore 3.
                                                    transformar_a_bw(page);
                                                    if (inPrepare && blockAt(page) == 3) {
                                                        failAtFourth(4);
                                                    }
                                                }));
            // Pages after the fourth may already be prepared when the error occurs, but none of
            // them may be delivered.
            QCOMPARE(received, (QList<int>{1, 2, 3}));
        }
    }

    // The pages in work share one memory budget: pages that together are over it never run at
    // once, a page over it alone runs by itself, and every page still reaches the receiver in
    // order.
    void pagesInWorkStayWithinTheMemoryBudget_data()
    {
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<QList<qint64>>("bytes");
        // Two pages of 50 fill the budget of 100 exactly, which is still allowed. In the next row
        // two pages of 60 would make 120, so each has to run alone. In the last one the page of
        // 150 can never fit and must run with no other beside it.
        QTest::newRow("two at a time") << qint64{100} << QList<qint64>{50, 50, 50, 50, 50, 50, 50};
        QTest::newRow("one at a time") << qint64{100} << QList<qint64>{60, 60, 60, 60, 60, 60};
        QTest::newRow("one over the budget")
            << qint64{100} << QList<qint64>{30, 30, 150, 30, 30, 30, 30, 30};
    }

    void pagesInWorkStayWithinTheMemoryBudget()
    {
        QFETCH(qint64, budget);
        QFETCH(QList<qint64>, bytes);
        // Holds the bytes of the jobs running at this moment, while the next variable keeps the
        // highest sum seen. Both are atomic because the jobs change them from several threads.
        // They are declared outside the pool's block, so they outlive every job that refers to
        // them.
        std::atomic<qint64> inWork{0};
        std::atomic<qint64> most{0};
        QList<int> received;
        {
            OrderedPagePool pool(
                4, 8, [&](TPaginaImagen, int number, int) { received << number; }, budget);
            for (int i = 0; i < bytes.size(); ++i) {
                // Copied into the job by value, since this variable ends with the loop pass while
                // the job may run later.
                const qint64 mine = bytes.at(i);
                pool.push(
                    [&, mine](int) {
                        // The addition returns the new total in one atomic step, so it includes
                        // this page and whatever runs beside it.
                        const qint64 now = inWork += mine;
                        qint64 seen = most;
                        // Raises the peak without a lock. If another thread changed it first, the
                        // exchange fails and loads the current value into seen, and the test is
                        // made again. For instance, with now = 100 and seen = 50, if another
                        // thread has stored 100 in the meantime, seen becomes 100 and the loop
                        // ends.
                        while (now > seen && !most.compare_exchange_weak(seen, now)) {
                        }
                        // Time for the other threads to start what the budget lets them.
                        for (int turn = 0; turn < 2000; ++turn) {
                            QThread::yieldCurrentThread();
                        }
                        // Subtracted before the job returns. If it were done later, the pool could
                        // start the next page while this one was still counted, and the peak would
                        // look higher than it was.
                        inWork -= mine;
                        return TPaginaImagen();
                    },
                    i + 1, static_cast<int>(bytes.size()), mine);
            }
            // Waits for the work to be done before the results are read; the pool itself is gone
            // by the end of this block.
            pool.finish();
        }
        // A page larger than the budget is allowed alone, so the limit is the greater of the two.
        // With the page of 150 the limit is 150, and a page of 30 running beside it would give 180
        // and fail.
        const qint64 largest = *std::max_element(bytes.begin(), bytes.end());
        QVERIFY2(most <= std::max(budget, largest), qPrintable(QString::number(most.load())));
        QCOMPARE(received.size(), bytes.size());
        QVERIFY(std::is_sorted(received.begin(), received.end()));
    }

    void runLengthBmpGivesWhiteWhereItSkips_data()
    {
        QTest::addColumn<QList<QRgb>>("palette");
        const QRgb black = qRgb(0, 0, 0);
        const QRgb gray = qRgb(128, 128, 128);
        // In each palette index 0 is black, because the runs draw with value 0. Here white is
        // missing but there is room to add it.
        QTest::newRow("palette without white") << QList<QRgb>{black, gray};
        QTest::newRow("palette with white") << QList<QRgb>{black, qRgb(255, 255, 255), gray};
        QList<QRgb> full;
        // Values run from 0 to 127, each twice, so all 256 indexes are taken and none is white.
        // Skipped pixels cannot be shown by adding a colour to such a palette.
        for (int i = 0; i < 256; ++i) {
            full << qRgb(i / 2, i / 2, i / 2);
        }
        QTest::newRow("full palette without white") << full;
    }

    void runLengthBmpGivesWhiteWhereItSkips()
    {
        QFETCH(QList<QRgb>, palette);
        // 8 x 4, bottom row first. Row 3 (the bottom): four black pixels, then end of line.
        // Row 2: a jump of two pixels, two black, end of line. Then end of bitmap: rows 1 and 0
        // are never given.
        const QByteArray runs8 = bytes({4, 0, 0, 0, 0, 2, 2, 0, 2, 0, 0, 0, 0, 1});
        // The same runs for 4 bits: each count is pixels, each value two nibbles.
        const QByteArray runs4 = bytes({4, 0, 0, 0, 0, 2, 2, 0, 2, 0, 0, 0, 0, 1});
        // Four bits can address 16 colours. Cut to that length, the full palette is again full and
        // without white, with values from 0 to 7.
        const QList<QRgb> palette4 = palette.mid(0, 16);
        for (const auto& [bits, file] : {std::pair{8, bmpRle(8, 8, 4, palette, runs8)},
                                         std::pair{4, bmpRle(4, 8, 4, palette4, runs4)}}) {
            const QString path = env_->writeFile(QStringLiteral("runs.bmp"), file);
            test::RecordingNotifier notifier;
            TPaginasImagen pages;
            QVERIFY2(cargar_de_archivo(pages, path, false, {}, nullptr),
                     qPrintable(notifier.errors().join(u'\n')));
            const QImage& img = pages.get_item(0).image();
            QCOMPARE(img.size(), QSize(8, 4));
            QCOMPARE(pages.get_item(0).Params.DpiX, 200);
            for (int y = 0; y < 4; ++y) {
                for (int x = 0; x < 8; ++x) {
                    // Image rows count from the top, so the first row in the file is y = 3. The
                    // jump moves the second pair of black pixels to x = 2 and 3.
                    const bool ink = (y == 3 && x < 4) || (y == 2 && (x == 2 || x == 3));
                    // The comparison is exact: skipped pixels must be pure white, not the nearest
                    // gray the palette offers.
                    QVERIFY2(qGray(img.pixel(x, y)) == (ink ? 0 : 255),
                             qPrintable(QStringLiteral("%1 bits, pixel %2,%3: %4")
                                            .arg(bits)
                                            .arg(x)
                                            .arg(y)
                                            .arg(qGray(img.pixel(x, y)))));
                }
            }
        }
    }

    void aWholeRunLengthBmpReadsAsQtReadsIt()
    {
        // Every pixel given: encoded runs, an absolute run with its padding, end of bitmap.
        const QList<QRgb> palette{qRgb(0, 0, 0), qRgb(200, 30, 30), qRgb(255, 255, 255)};
        // The bottom row is three pixels of colour 1, then 0,3 announces three single values, 2, 0
        // and 1, followed by a zero that brings them to an even length. The middle row is six
        // pixels of colour 2 and the top one six of colour 0, so each row fills its width of 6 and
        // nothing is skipped.
        const QByteArray runs = bytes({3, 1, 0, 3, 2, 0, 1, 0, 0, 0, 6, 2, 0, 0, 6, 0, 0, 1});
        const QByteArray file = bmpRle(8, 6, 3, palette, runs);
        QImage fromQt;
        QBuffer buffer;
        buffer.setData(file);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QVERIFY(QImageReader(&buffer, "bmp").read(&fromQt));

        const QString path = env_->writeFile(QStringLiteral("entero.bmp"), file);
        TPaginasImagen pages;
        QVERIFY(cargar_de_archivo(pages, path, false, {}, nullptr));
        // Both sides are converted to one format, so the comparison is about colours and not about
        // how each reader stores them.
        QCOMPARE(pages.get_item(0).image().convertToFormat(QImage::Format_RGB32),
                 fromQt.convertToFormat(QImage::Format_RGB32));
        QCOMPARE(bitsPerPixel(pages.get_item(0)), 24);
    }

    // Every format cut inside a page's data: refused with the page named, from a file being
    // imported and from a stored document's bytes alike; the uncut file reads.
    void damagedFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("page");
        QTest::addColumn<QByteArray>("whole");
        // This slot runs before init, when env_ is still null, so it needs an environment of its
        // own. The rows carry the bytes themselves and do not depend on these files after the slot
        // returns.
        const test::IsolatedEnvironment scratch;
        for (const test::DamagedImage& cut : test::damagedImages(scratch.path({}))) {
            QTest::newRow(qPrintable(cut.label)) << cut.data << cut.page << cut.whole;
        }
    }

    void damagedFilesAreRefused()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, page);
        QFETCH(QByteArray, whole);
        // Makes sure the row really is a shortened copy, since an empty one would be refused for
        // another reason.
        QVERIFY(!data.isEmpty() && data.size() < whole.size());
        TPaginasImagen pages;
        {
            test::RecordingNotifier notifier;
            // The whole file has to read first, with at least as many pages as the one named in
            // the message. Otherwise a faulty fixture could pass for a detected cut.
            QVERIFY2(loadFromBytes(pages, whole, QStringLiteral("entero")),
                     qPrintable(notifier.errors().join(u'\n')));
            QVERIFY(pages.count() >= page);
        }

        const QString file = env_->writeFile(QStringLiteral("cortado.img"), data);
        const QString expected = test::damagedMessage(file, page);
        for (const bool fromFile : {true, false}) {
            test::RecordingNotifier notifier;
            // Puts a page in the list before each read, so that a count of 0 afterwards proves the
            // failed read emptied it. Without it the check would pass on a list nobody had
            // touched.
            pages.add(test::pageWithBlock(QImage::Format_Mono, 200, 200));
            // The second way gets the path as the document's name, so both must give a message
            // with the same beginning.
            const bool read = fromFile ? cargar_de_archivo(pages, file, true, {}, nullptr)
                                       : loadFromBytes(pages, data, file);
            QVERIFY(!read);
            QCOMPARE(pages.count(), 0);
            QCOMPARE(notifier.errors().size(), 1);
            QVERIFY2(notifier.errors().first().startsWith(expected),
                     qPrintable(notifier.errors().first()));
        }
    }

    // A GIF's frames are charged from its blocks before any is decoded: a few kilobytes that
    // claim hundreds of screens are refused at once, and a huge screen by the page limit.
    void gifFramesAreChargedBeforeDecoding_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("message");
        // Each screen is 16 megapixels: 250 of them make exactly 4000, which is still allowed, and
        // number 251 goes over.
        QTest::newRow("300 frames of 4000 x 4000")
            << 300 << 4000
            << QStringLiteral("supera en la página 251 el máximo de 4000 megapíxeles");
        // This one fails on its own size, about 4295 megapixels. The %1 is replaced by the file's
        // path in the test; the row above has no such mark, so its text stays as it is.
        QTest::newRow("one screen of 65535 x 65535")
            << 1 << 65535 << QStringLiteral("La página 1 de \"%1\" es demasiado grande");
    }

    void gifFramesAreChargedBeforeDecoding()
    {
        QFETCH(int, frames);
        QFETCH(int, side);
        QFETCH(QString, message);
        // Each frame: one pixel drawn, the rest of the screen left as it was.
        QByteArray gif = QByteArrayLiteral("GIF89a");
        // Width and height are stored low byte first: 4000 is 0x0FA0, written as A0 0F. The
        // two-colour table follows in the next statement.
        gif += bytes({side & 0xFF, side >> 8, side & 0xFF, side >> 8, 0x80, 0, 0});
        gif += bytes({0, 0, 0, 255, 255, 255});
        for (int i = 0; i < frames; ++i) {
            // Every frame takes 15 bytes, so 300 of them make a file of 4520 bytes that claims
            // 4800 megapixels.
            gif += bytes({0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0x02, 0x02, 0x44, 0x01, 0x00});
        }
        gif += ';';
        const QString file = env_->writeFile(QStringLiteral("pantallas.gif"), gif);

        int decoded = 0;
        try {
            readImages(file, [&](TPaginaImagen, int, int) { ++decoded; });
            // Reached only if nothing was thrown. Without it, a reader that accepted the file
            // would be caught just by the page count.
            QFAIL("read");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(message.arg(file)), qPrintable(e.message()));
        }
        // Not even the first 250 frames, which are within the limit, may be delivered: the sum is
        // taken before the first page goes out.
        QCOMPARE(decoded, 0);
    }

    void badInputGivesAMessageAndNoPages_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");

        // The first column chooses the branch that builds the file, the second is a piece of the
        // expected message. A kind that no branch knows falls through to the last one and is
        // tested as a missing file, so a new row needs a new branch.
        QTest::newRow("missing file") << "missing"
                                      << "No se pudo abrir archivo";
        QTest::newRow("empty file") << "empty"
                                    << "no es una imagen de un formato conocido";
        QTest::newRow("text file") << "text"
                                   << "no es una imagen de un formato conocido";
        QTest::newRow("truncated tiff") << "truncated-tiff"
                                        << "dañado";
        QTest::newRow("truncated jpeg") << "truncated-jpeg"
                                        << "dañado";
        QTest::newRow("corrupt pdf") << "corrupt-pdf"
                                     << "dañado";
        QTest::newRow("password pdf") << "password-pdf"
                                      << "contraseña";
        // Poppler takes the page count of a linearized file from its first object.
        for (const int percent : {20, 50, 80, 95}) {
            QTest::addRow("linearized pdf cut at %d%%", percent)
                << QStringLiteral("cut-linearized-pdf-%1").arg(percent) << "dañado";
        }
        QTest::newRow("thousands of pages") << "many-pages"
                                            << "el máximo por documento es 1000";
        QTest::newRow("truncated bmp") << "truncated-bmp"
                                       << "incompleto";
        QTest::newRow("truncated run-length bmp") << "truncated-rle-bmp"
                                                  << "incompleto";
        QTest::newRow("directory") << "directory"
                                   << "no es un archivo común";
        QTest::newRow("fifo") << "fifo"
                              << "no es un archivo común";
        QTest::newRow("device") << "device"
                                << "no es un archivo común";
        QTest::newRow("12-bit jpeg") << "deep-jpeg"
                                     << "tiene un formato de imagen no admitido (página 1: 12 "
                                        "bits por muestra)";
        QTest::newRow("lossless jpeg") << "lossless-jpeg"
                                       << "tiene un formato de imagen no admitido (página 1: "
                                          "JPEG sin pérdida o jerárquico)";
        QTest::newRow("gif frame short of pixels") << "short-gif"
                                                   << "está dañado o incompleto (página 2)";
        QTest::newRow("2-bit bmp") << "two-bit-bmp"
                                   << "tiene un formato de imagen no admitido (página 1: 2 bits "
                                      "por punto)";
        QTest::newRow("32-bit samples") << "deep-tiff"
                                        << "tiene un formato de imagen no admitido (página 1: 32 "
                                           "bits por muestra";
    }

    void badInputGivesAMessageAndNoPages()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);

        QString file = env_->path(QStringLiteral("bad.bin"));
        if (kind == QStringLiteral("empty")) {
            env_->writeFile(QStringLiteral("bad.bin"), {});
        } else if (kind == QStringLiteral("text")) {
            env_->writeFile(QStringLiteral("bad.bin"), "Factura 12\nTotal 100\n");
        } else if (kind == QStringLiteral("truncated-tiff")) {
            TPaginasImagen big;
            TPaginaImagen p = test::pageWithBlock(QImage::Format_Grayscale8, 200, 200);
            QImage busy = p.image().scaled(800, 1000);
            // The remainder keeps x inside the 800 columns, since y goes up to 994: there x is
            // 194.
            for (int y = 0; y < busy.height(); y += 7) {
                busy.setPixel(y % 800, y, 0);
            }
            p.setImage(busy);
            big.add(p);
            TPaginasImagen copy = big;
            // Uncompressed, the pixels make up nearly the whole file, so half of it cannot hold
            // them all. The setting is changed on a copy of the list.
            copy.get_item(0).Params.Compression = compression::kNone;
            QVERIFY(salvar_archivo(copy, env_->path(QStringLiteral("whole.tif"))));
            QFile whole(env_->path(QStringLiteral("whole.tif")));
            QVERIFY(whole.open(QIODevice::ReadOnly));
            env_->writeFile(QStringLiteral("bad.bin"), whole.readAll().left(whole.size() / 2));
        } else if (kind == QStringLiteral("truncated-jpeg")) {
            const QString jpg = env_->path(QStringLiteral("a.jpg"));
            QVERIFY(test::convert({QStringLiteral("-size"), QStringLiteral("200x200"),
                                   QStringLiteral("plasma:"), jpg}));
            QFile f(jpg);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The first 120 bytes keep the signature, so the content is still known to be JPEG,
            // and stop in the headers before any pixel. The expected message is therefore about
            // damage and not about an unknown format.
            env_->writeFile(QStringLiteral("bad.bin"), f.read(120));
        } else if (kind == QStringLiteral("corrupt-pdf")) {
            // The opening mark is enough for the content to be taken as PDF, while there is no
            // page structure behind it.
            env_->writeFile(QStringLiteral("bad.bin"), "%PDF-1.4\n1 0 obj garbage\n%%EOF\n");
        } else if (kind == QStringLiteral("password-pdf")) {
            const QString pdf = pdfOfPages(1);
            QProcess gs;
            gs.start(QStringLiteral("gs"),
                     {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                      QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-sOwnerPassword=own"),
                      QStringLiteral("-sUserPassword=secreto"),
                      QStringLiteral("-sOutputFile=") + file, pdf});
            // Ghostscript may be slow to start, so it gets two minutes instead of Qt's usual 30
            // seconds. The result is also false if the program could not be started.
            QVERIFY(gs.waitForFinished(120000));
            QCOMPARE(gs.exitCode(), 0);
        } else if (kind.startsWith(QStringLiteral("cut-linearized-pdf-"))) {
            const QString linearized = env_->path(QStringLiteral("linearized.pdf"));
            QProcess gs;
            gs.start(QStringLiteral("gs"),
                     {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                      QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-dFastWebView=true"),
                      QStringLiteral("-sOutputFile=") + linearized, pdfOfPages(4)});
            QVERIFY(gs.waitForFinished(120000));
            QCOMPARE(gs.exitCode(), 0);
            QFile whole(linearized);
            QVERIFY(whole.open(QIODevice::ReadOnly));
            const QByteArray data = whole.readAll();
            // Confirms that Ghostscript did linearize the file, whose mark has to stand near the
            // start. On an ordinary PDF the cuts would test something else.
            QVERIFY(data.left(1024).contains("/Linearized"));
            // A section of -1 is the last field between hyphens, so cut-linearized-pdf-80 gives
            // 80, and the first 80 per cent of the bytes are kept.
            const int percent = kind.section(QLatin1Char('-'), -1).toInt();
            env_->writeFile(QStringLiteral("bad.bin"), data.left(data.size() * percent / 100));
        } else if (kind == QStringLiteral("many-pages")) {
            // One page more than the maximum of 1000.
            QVERIFY(test::writeRawTiff(file, std::vector<test::RawPage>(1001)));
        } else if (kind == QStringLiteral("truncated-bmp")) {
            QByteArray bmp;
            QBuffer buffer(&bmp);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QImage color(64, 48, QImage::Format_RGB32);
            color.fill(Qt::darkBlue);
            QVERIFY(color.save(&buffer, "BMP"));
            // Qt's reader takes this, with the missing rows as whatever memory held.
            env_->writeFile(QStringLiteral("bad.bin"), bmp.left(bmp.size() * 2 / 3));
        } else if (kind == QStringLiteral("truncated-rle-bmp")) {
            // Two rows announced, the data stops inside the first run of the second.
            env_->writeFile(
                QStringLiteral("bad.bin"),
                bmpRle(8, 4, 2, {qRgb(0, 0, 0), qRgb(255, 255, 255)}, bytes({4, 0, 0, 0, 4})));
        } else if (kind == QStringLiteral("directory")) {
            QVERIFY(QDir().mkpath(file));
        } else if (kind == QStringLiteral("fifo")) {
            // Opened, it would wait for a writer forever.
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else if (kind == QStringLiteral("device")) {
            // Replaces the path in the environment, so nothing is written here. Read to its end,
            // this device would never finish.
            file = QStringLiteral("/dev/zero");
        } else if (kind == QStringLiteral("deep-jpeg")) {
            // The frame header's precision byte says 12 bits: this libjpeg decodes 8 only.
            QByteArray jpeg = test::jpegOf(test::busyPage(64, 48, QImage::Format_RGB32), false);
            // FF C0 marks the frame header of a baseline JPEG. The next two bytes hold its length,
            // so the precision is at offset 4. The check that follows stops the test if the mark
            // is not found, when the index would be -1.
            const qsizetype frame = jpeg.indexOf(QByteArrayLiteral("\xFF\xC0"));
            QVERIFY(frame > 0);
            jpeg[frame + 4] = 12;
            env_->writeFile(QStringLiteral("bad.bin"), jpeg);
        } else if (kind == QStringLiteral("lossless-jpeg")) {
            QByteArray jpeg = test::jpegOf(test::busyPage(64, 48, QImage::Format_RGB32), false);
            const qsizetype frame = jpeg.indexOf(QByteArrayLiteral("\xFF\xC0"));
            QVERIFY(frame > 0);
            // Changes the second byte of the marker to C3, the lossless kind of frame. The
            // compressed data stays as it was, so the refusal has to come from the header.
            jpeg[frame + 1] = '\xC3';
            env_->writeFile(QStringLiteral("bad.bin"), jpeg);
        } else if (kind == QStringLiteral("short-gif")) {
            // Two 4 x 4 frames: the first whole, the second's blocks end properly after one pixel.
            QByteArray gif = QByteArrayLiteral("GIF89a");
            gif += bytes({4, 0, 4, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255});
            // The opening shared by both frames: position, a size of 4 x 4 and the starting code
            // size. Only the data blocks differ, and in the second frame they are closed
            // correctly, so the missing pixels can be noticed only by counting them.
            const QByteArray frame = bytes({0x2C, 0, 0, 0, 0, 4, 0, 4, 0, 0, 0x02});
            // Clear, then 16 times colour 0 (entries of 1 to 5 pixels), end.
            gif += frame + bytes({0x04, 0x84, 0x8F, 0x09, 0x05, 0x00});
            gif += frame + bytes({0x02, 0x44, 0x01, 0x00});
            gif += ';';
            env_->writeFile(QStringLiteral("bad.bin"), gif);
        } else if (kind == QStringLiteral("two-bit-bmp")) {
            QByteArray bmp;
            QBuffer buffer(&bmp);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QVERIFY(test::busyPage(64, 48, QImage::Format_Indexed8).save(&buffer, "BMP"));
            // Byte 28 holds the bits per point: 14 bytes of file header and 14 more into the
            // information header. The rest of the file still describes an 8-bit image.
            qToLittleEndian<quint16>(2, bmp.data() + 28);
            env_->writeFile(QStringLiteral("bad.bin"), bmp);
        } else if (kind == QStringLiteral("deep-tiff")) {
            test::RawPage deep;
            deep.bits = 32;
            QVERIFY(test::writeRawTiff(file, {deep}));
        } else {
            file = env_->path(QStringLiteral("does-not-exist.tif"));
        }

        // Created after the fixtures are built, so only messages from the read below are counted.
        test::RecordingNotifier notifier;
        TPaginasImagen pages;
        // The list starts with one page, so the count of 0 shows that the refused file cleared it.
        pages.add(test::pageWithBlock(QImage::Format_Mono, 200, 200));
        QVERIFY(!cargar_de_archivo(pages, file, true, {}, nullptr));
        QCOMPARE(pages.count(), 0);
        // One failure must give one message, not a second one from each level it passes through.
        QCOMPARE(notifier.errors().size(), 1);
        QVERIFY2(notifier.errors().first().contains(message),
                 qPrintable(notifier.errors().first()));
    }
};

// Supplies main, with the application object that Qt needs, and runs the class's slots. The moc
// file has to be included after the class, because a Q_OBJECT class declared in a source file has
// its generated code compiled along with it.
QTEST_MAIN(TestImageReaders)
#include "test_image_readers.moc"
