// A page keeps its raster packed: what goes in comes out, transforms work on packed pages, and
// size, format and the stored Group 4 data are there without decoding.
#include "capture/file_capture.h"
#include "capture/import_rules.h"
#include "imagestore/image_store.h"
#include "raster/page_loading.h"
#include "raster/tiff_codec.h"
#include "raster/transforms.h"
#include "support/image_fixtures.h"
#include "support/isolated_environment.h"
#include "support/recording_notifier.h"

#include <QRandomGenerator>
#include <QTest>

using namespace tramidoc;

namespace {

// Random dots over the block page: no coder squeezes it into a few bytes.
TPaginaImagen busyPage(QImage::Format format)
{
    QImage image = test::pageWithBlock(QImage::Format_RGB888, 200, 200).image().scaled(301, 203);
    QRandomGenerator random(11);
    for (int i = 0; i < 4000; ++i) {
        image.setPixel(static_cast<int>(random.bounded(301)), static_cast<int>(random.bounded(203)),
                       random.generate() | 0xFF000000U);
    }
    if (format == QImage::Format_Mono) {
        image = normalizeRaster(image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither));
    } else {
        image = image.convertToFormat(format);
    }
    TPaginaImagen page(image,
                       PageParams{200, 200, format == QImage::Format_Mono ? 1 : 8,
                                  format == QImage::Format_RGB888 ? 3 : 1, compression::kNone});
    return page;
}

TPaginaImagen packed(TPaginaImagen page)
{
    page.pack();
    return page;
}

} // namespace

class TestDocumentPages : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("group4");
        QTest::newRow("1 bit") << int(QImage::Format_Mono) << true;
        QTest::newRow("gray") << int(QImage::Format_Grayscale8) << false;
        QTest::newRow("colour") << int(QImage::Format_RGB888) << false;
    }

    // Packing keeps every pixel; the page says its size and format without decoding, and only a
    // 1-bit page holds Group 4 data.
    void roundTrip()
    {
        QFETCH(int, format);
        QFETCH(bool, group4);
        const TPaginaImagen open = busyPage(static_cast<QImage::Format>(format));
        const QImage original = open.image();
        QVERIFY(!open.isPacked());

        const qint64 before = TPaginaImagen::decodeCount();
        const TPaginaImagen page = packed(open);
        QVERIFY(page.isPacked());
        QCOMPARE(page.size(), original.size());
        QCOMPARE(int(page.format()), format);
        QCOMPARE(bitsPerPixel(page), bitsPerPixel(open));
        QCOMPARE(!page.group4().isNull(), group4);
        QCOMPARE(TPaginaImagen::decodeCount(), before);

        const QImage decoded = page.image();
        QCOMPARE(TPaginaImagen::decodeCount(), before + 1);
        QCOMPARE(int(decoded.format()), format);
        QCOMPARE(decoded, original);
        QVERIFY(decoded.sizeInBytes() > 0);
    }

    // A raster of another shape is kept open as it was set, its format as the checks read it.
    void otherShapesStayOpen()
    {
        QImage argb(40, 30, QImage::Format_RGB32);
        argb.fill(Qt::red);
        TPaginaImagen page(argb);
        page.pack();
        QVERIFY(!page.isPacked());
        QCOMPARE(page.image(), argb);
        QCOMPARE(bitsPerPixel(page), 24);

        TPaginaImagen empty;
        empty.pack();
        QVERIFY(empty.isNull());
        QVERIFY(empty.image().isNull());
    }

    // Group 4 data that does not decode (a stored file damaged inside a page) gives no image
    // rather than a wrong one, and is written back as it was.
    void undecodableGroup4GivesNoImage()
    {
        TPaginaImagen page;
        page.setGroup4(QByteArray::fromHex("0000000000001001"), QSize(300, 200));
        QVERIFY(!page.isNull());
        QCOMPARE(bitsPerPixel(page), 1);
        QVERIFY(page.image().isNull());
        TPaginasImagen pages;
        pages.add(page);
        test::RecordingNotifier notes;
        TPaginasImagen read;
        QVERIFY(loadFromBytes(read, tiff::writeGroup4(pages), QStringLiteral("SCAN0006")));
        QCOMPARE(read.get_item(0).group4().toByteArray(), page.group4().toByteArray());
    }

    // A document's pages are packed as they are added, and a new document's as the import rules
    // leave each of them: black and white in Group 4.
    void pagesArePackedAsAdded()
    {
        TPaginasImagen pages;
        pages.add(busyPage(QImage::Format_Mono));
        pages.add(busyPage(QImage::Format_RGB888));
        for (const TPaginaImagen& page : pages) {
            QVERIFY(page.isPacked());
        }

        test::IsolatedEnvironment env;
        test::RecordingNotifier notes;
        const QString file = env.path(QStringLiteral("colour.tif"));
        QVERIFY(salvar_archivo(pages, file));
        TPaginasImagen imported;
        QVERIFY(
            cargar_de_archivo(imported, file, true, ImportRules{.tratamiento_color = 2}, nullptr));
        QCOMPARE(imported.count(), 2);
        for (const TPaginaImagen& page : imported) {
            QVERIFY(page.isPacked());
            QVERIFY(!page.group4().isNull());
        }
        QCOMPARE(imported.get_item(0).image(), pages.get_item(0).image());
    }

    void transformsOnPackedPages_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("transform");
        for (const char* transform : {"gray", "bw", "200dpi"}) {
            QTest::addRow("1 bit %s", transform) << int(QImage::Format_Mono) << transform;
            QTest::addRow("gray %s", transform) << int(QImage::Format_Grayscale8) << transform;
            QTest::addRow("colour %s", transform) << int(QImage::Format_RGB888) << transform;
        }
    }

    // A transform gives a packed page what it gives the same page held open, and the
    // document's transforms leave its pages packed.
    void transformsOnPackedPages()
    {
        QFETCH(int, format);
        QFETCH(QString, transform);
        TPaginaImagen page = busyPage(static_cast<QImage::Format>(format));
        page.Params.DpiX = page.Params.DpiY = 300;
        TPaginasImagen openPages;
        TPaginasImagen document;
        document.add(page);
        const auto apply = [&](auto& target) {
            if (transform == QLatin1String("gray")) {
                transformar_a_grises(target);
            } else if (transform == QLatin1String("bw")) {
                transformar_a_bw(target);
            } else {
                transformar_a_200_dpi(target);
            }
        };
        apply(page);
        apply(document);
        const TPaginaImagen& result = document.get_item(0);
        QVERIFY(result.isPacked() || result.isNull());
        QCOMPARE(result.size(), page.size());
        QCOMPARE(int(result.format()), int(page.format()));
        QCOMPARE(result.Params.DpiX, page.Params.DpiX);
        QCOMPARE(result.image(), page.image());
    }

    // The document file holds a packed page's Group 4 data as it is: the same bytes as from the
    // page held open, and a stored document reads back packed without decoding a page.
    void storedGroup4IsKeptAsItIs()
    {
        TPaginasImagen open;
        TPaginasImagen packedPages;
        for (int i = 0; i < 3; ++i) {
            TPaginaImagen page = busyPage(QImage::Format_Mono);
            page.Params.DpiX = 200 + i;
            open.add(TPaginaImagen());
            open.get_item(i) = page;
            packedPages.add(page);
        }
        QVERIFY(!open.get_item(0).isPacked());
        const QByteArray file = tiff::writeGroup4(open);
        QCOMPARE(tiff::writeGroup4(packedPages), file);

        test::RecordingNotifier notes;
        TPaginasImagen read;
        const qint64 before = TPaginaImagen::decodeCount();
        QVERIFY(loadFromBytes(read, file, QStringLiteral("SCAN0006")));
        QCOMPARE(TPaginaImagen::decodeCount(), before);
        QCOMPARE(read.count(), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(!read.get_item(i).group4().isNull());
            QCOMPARE(read.get_item(i).Params.DpiX, 200 + i);
            QCOMPARE(read.get_item(i).size(), open.get_item(i).size());
        }
        QCOMPARE(read.get_item(2).image(), open.get_item(2).image());
        QCOMPARE(tiff::writeGroup4(read), file);
    }
};

QTEST_GUILESS_MAIN(TestDocumentPages)
#include "test_document_pages.moc"
