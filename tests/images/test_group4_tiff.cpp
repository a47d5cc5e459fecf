/*
 * Writes small documents as bilevel TIFF and reads them back, checking the result with the
 * project's own reader and with the command-line tools tiffinfo and identify. Input that the
 * writer would not produce comes from escribirTiffCrudo, which puts headers and bytes into a file
 * through libtiff. The reader delivers pages through a callback, which the helpers below turn into
 * a vector or into the text of the error it threw. Limits on pages, pixels and resolution are set
 * in turn against documents that pass and documents that must be refused.
 */
#include "common/error.h"
#include "common/settings_store.h"
#include "image_fixtures.h"
#include "images/file_capture.h"
#include "images/image_limits.h"
#include "images/image_readers.h"
#include "images/image_store.h"
#include "images/tiff_codec.h"
#include "support/isolated_environment.h"
#include "support/recording_notifier.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace tramidoc;

namespace {

// Runs a program and hands back its standard output as text. A program that cannot be started
// yields an empty string, with no failure raised here, so it is the caller's comparison that
// fails.
QString salidaDe(const QString& programa, const QStringList& argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// One page of each depth, 1, 8 and 24 bits, each with its own pair of resolutions: 200 x 200, 300
// x 150 and 200 x 100. Swapped axes, or a page that took its neighbour's values, would therefore
// show in a comparison.
TPaginasImagen tresPaginas()
{
    TPaginasImagen paginas;
    paginas.add(test::paginaConBloque(QImage::Format_Mono, 200, 200));
    paginas.add(test::paginaConBloque(QImage::Format_Grayscale8, 300, 150));
    paginas.add(test::paginaConBloque(QImage::Format_RGB888, 200, 100));
    return paginas;
}

// Square blank pages for the tests on limits: the total is cuantas x lado x lado pixels, so the
// page count and the pixel count can be pushed over their limits separately.
TPaginasImagen paginasBlancas(int cuantas, int lado)
{
    TPaginasImagen paginas;
    TPaginaImagen p;
    p.Img = QImage(lado, lado, QImage::Format_Mono);
    // Index 0 is white and index 1 black, so fill(0) gives blank paper.
    p.Img.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    p.Img.fill(0);
    p.Params.DpiX = p.Params.DpiY = 200;
    for (int i = 0; i < cuantas; ++i) {
        paginas.add(p);
    }
    return paginas;
}

// Reads the whole document, drops the pages and returns the message of the Error thrown, or an
// empty string when the reading succeeds. Any other kind of exception passes through.
QString errorAlLeer(const QByteArray& datos)
{
    try {
        leer_imagenes(datos, QStringLiteral("memoria"), [](TPaginaImagen, int, int) {});
    } catch (const Error& e) {
        return e.message();
    }
    return {};
}

// Collects the pages in the order the reader delivers them; an Error goes on to the caller.
std::vector<TPaginaImagen> leer(const QByteArray& datos)
{
    std::vector<TPaginaImagen> leidas;
    leer_imagenes(datos, QStringLiteral("memoria"),
                  [&](TPaginaImagen p, int, int) { leidas.push_back(std::move(p)); });
    return leidas;
}

} // namespace

class TestGroup4Tiff : public QObject {
    Q_OBJECT

    // Reading and writing consult the settings: never the user's own.
    std::unique_ptr<test::IsolatedEnvironment> env_;

private slots:
    // Qt Test calls init and cleanup around each test function and again for each data row, so a
    // setting changed in one row is made in that row's own environment.
    void init() { env_ = std::make_unique<test::IsolatedEnvironment>(); }
    void cleanup() { env_.reset(); }

    // Judges the file with outside tools first, since a mistake shared by the writer and the
    // reader would cancel out in a round trip.
    void everyPageIsGroup4OneBitWithItsOwnResolution()
    {
        test::IsolatedEnvironment& env = *env_;
        const TPaginasImagen paginas = tresPaginas();
        const QByteArray datos = tiff::escribir_g4(paginas);
        const QString archivo = env.writeFile(QStringLiteral("00000042.img"), datos);

        const QString info = salidaDe(QStringLiteral("tiffinfo"), {archivo});
        QCOMPARE(info.count(QStringLiteral("=== TIFF directory")), 3);
        QCOMPARE(info.count(QStringLiteral("Compression Scheme: CCITT Group 4")), 3);
        QCOMPARE(info.count(QStringLiteral("Bits/Sample: 1")), 3);
        QCOMPARE(info.count(QStringLiteral("Samples/Pixel: 1")), 3);
        QCOMPARE(info.count(QStringLiteral("min-is-white")), 3);
        // The fixture page is 64 rows high, so this means one strip for the whole page.
        QCOMPARE(info.count(QStringLiteral("Rows/Strip: 64")), 3);
        QVERIFY(info.contains(QStringLiteral("Resolution: 300, 150 pixels/inch")));

        // For each page the format prints compression, bit depth and both resolutions, closed by a
        // bar.
        QCOMPARE(salidaDe(QStringLiteral("identify"),
                          {QStringLiteral("-format"), QStringLiteral("%C %z %x %y|"), archivo}),
                 QStringLiteral("Group4 1 200 200|Group4 1 300 150|Group4 1 200 100|"));

        const std::vector<TPaginaImagen> leidas = leer(datos);
        QCOMPARE(leidas.size(), std::size_t{3});
        for (std::size_t i = 0; i < leidas.size(); ++i) {
            const TPaginaImagen& p = leidas[i];
            QCOMPARE(bits_por_pixel(p), 1);
            QCOMPARE(p.Params.Compression, compresion::kCcittG4);
            QCOMPARE(p.Params.DpiX, paginas.get_item(static_cast<int>(i)).Params.DpiX);
            QCOMPARE(p.Params.DpiY, paginas.get_item(static_cast<int>(i)).Params.DpiY);
            // Point (3, 3) lies inside the 30 x 20 black block and (90, 60) on the paper, so an
            // inverted page fails here whatever its original depth.
            QCOMPARE(qGray(p.Img.pixel(3, 3)), 0);
            QCOMPARE(qGray(p.Img.pixel(90, 60)), 255);
        }
        // A bilevel page comes back bit for bit.
        QCOMPARE(leidas[0].Img, paginas.get_item(0).Img);
    }

    void anEmptyPageOrDocumentIsRefused()
    {
        TPaginasImagen vacio;
        QVERIFY_THROWS_EXCEPTION(Error, tiff::escribir_g4(vacio));
        vacio.add();
        QVERIFY_THROWS_EXCEPTION(Error, tiff::escribir_g4(vacio));
    }

    void aHugePageIsRefusedBeforeItIsDecoded()
    {
        // 40000 x 40000 in sixteen bytes: were they decoded, the junk would say "damaged".
        test::PaginaCruda enorme;
        enorme.ancho = enorme.alto = 40000;
        enorme.compresion = COMPRESSION_CCITTFAX4;
        enorme.tira = QByteArray(16, '\x5a');
        const QString archivo = env_->path(QStringLiteral("enorme.tif"));
        QVERIFY(test::escribirTiffCrudo(archivo, {enorme}));
        QFile f(archivo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray datos = f.readAll();
        // Confirms the premise: less than 1 KB on disk states 1,600 million pixels.
        QVERIFY(datos.size() < 1024);
        const QString error = errorAlLeer(datos);
        QVERIFY2(error.contains(QStringLiteral("es demasiado grande (40000 x 40000 puntos")),
                 qPrintable(error));
    }

    void theBudgetCountsTheWholeDocument_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("message");
        // 700 x 700 is 0.49 megapixels: two pages fit in one megapixel, three do not.
        QTest::newRow("within") << 2 << QString();
        QTest::newRow("over at the third page")
            << 3 << "supera en la página 3 el máximo de 1 megapíxeles por documento";
    }

    void theBudgetCountsTheWholeDocument()
    {
        QFETCH(int, pages);
        QFETCH(QString, message);
        // The document is encoded before the limit is lowered, because the writer applies the same
        // budget and would refuse the three pages.
        const TPaginasImagen paginas = paginasBlancas(pages, 700);
        const QByteArray datos = tiff::escribir_g4(paginas);

        salvo_ini({}, QStringLiteral("IMAGENES"), QStringLiteral("MAX_MEGAPIXELES"),
                  QStringLiteral("1"));
        // A megapixel counts as 1,000,000 pixels here. Two pages make 980,000 and pass; the third
        // brings the sum to 1,470,000.
        QCOMPARE(PixelBudget().limit(), 1000000);
        const QString error = errorAlLeer(datos);
        QVERIFY2(message.isEmpty() ? error.isEmpty() : error.contains(message), qPrintable(error));
        // The writer holds to the same budget: nothing is stored that could not be read back.
        QString alEscribir;
        try {
            tiff::escribir_g4(paginas);
        } catch (const Error& e) {
            alEscribir = e.message();
        }
        QCOMPARE(alEscribir.isEmpty(), message.isEmpty());
    }

    // Pages of 8 x 8 keep even 1001 of them at 64,064 pixels, so it is the page count that refuses
    // and not the pixel budget.
    void thePageLimitIsTheSameOnReadingAndWriting()
    {
        const QByteArray enElLimite = tiff::escribir_g4(paginasBlancas(kMaximoPaginas, 8));
        QCOMPARE(leer(enElLimite).size(), std::size_t{kMaximoPaginas});

        const QString maximo = QStringLiteral("el máximo por documento es 1000");
        TPaginasImagen deMas = paginasBlancas(kMaximoPaginas + 1, 8);
        try {
            tiff::escribir_g4(deMas);
            QFAIL("a document over the page limit was written");
        } catch (const Error& e) {
            QVERIFY2(e.message().contains(maximo), qPrintable(e.message()));
        }
        // The same number of pages written by another program is refused when read.
        const QString archivo = env_->path(QStringLiteral("muchas.tif"));
        // Default PaginaCruda values give valid white 8 x 8 pages, leaving their number as the
        // sole reason to refuse.
        QVERIFY(test::escribirTiffCrudo(
            archivo, std::vector<test::PaginaCruda>(std::size_t{kMaximoPaginas} + 1)));
        QFile f(archivo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString error = errorAlLeer(f.readAll());
        QVERIFY2(error.contains(maximo), qPrintable(error));
    }

    void anAbsurdResolutionIsRefused_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<bool>("refused");
        QTest::newRow("100,000,000 dpi") << 1e8 << true;
        // A TIFF resolution is a ratio of unsigned 32-bit numbers, so about 4.29e9 is the ceiling;
        // 4e9 is also beyond what a 32-bit int can hold.
        QTest::newRow("the largest a TIFF can state") << 4e9 << true;
        QTest::newRow("a film scanner's 9600 dpi") << 9600.0 << false;
    }

    void anAbsurdResolutionIsRefused()
    {
        QFETCH(double, dpi);
        QFETCH(bool, refused);
        test::PaginaCruda gris;
        gris.ancho = gris.alto = 40;
        // Eight bits, so that there is something to threshold; a one-bit page would already be in
        // its final form.
        gris.bits = 8;
        gris.dpi = dpi;
        const QString archivo = env_->path(QStringLiteral("gris.tif"));
        QVERIFY(test::escribirTiffCrudo(archivo, {gris}));

        // A new document thresholds at once, with a window scaled by the resolution.
        test::RecordingNotifier notifier;
        TPaginasImagen paginas;
        // Refusal arrives as false plus one message through the notifier, not as an exception,
        // which is why the notifier is created before the load.
        QCOMPARE(cargar_de_archivo(paginas, archivo, true, ReglasImportacion{2, 0}, nullptr),
                 !refused);
        if (refused) {
            QCOMPARE(notifier.errors().size(), 1);
            QVERIFY2(notifier.errors().first().contains(QStringLiteral("resolución no válida")),
                     qPrintable(notifier.errors().first()));
        } else {
            QCOMPARE(paginas.get_item(0).Params.DpiX, 9600);
            QCOMPARE(bits_por_pixel(paginas.get_item(0)), 1);
        }
    }

    // In contrast to escribir_g4, which turns every page into one bit, salvar_archivo has to bring
    // back 1, 8 and 24 bits. The .jpg name is refused without leaving a file behind, and the
    // upper-case .TIF shows that the case of the extension does not matter.
    void aCopyForTheUserKeepsEachPageDepth()
    {
        test::IsolatedEnvironment& env = *env_;
        const TPaginasImagen paginas = tresPaginas();
        QVERIFY(!salvar_archivo(paginas, env.path(QStringLiteral("copia.jpg"))));
        QVERIFY(!QFile::exists(env.path(QStringLiteral("copia.jpg"))));

        const QString archivo = env.path(QStringLiteral("copia.TIF"));
        QVERIFY(salvar_archivo(paginas, archivo));
        QFile f(archivo);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const std::vector<TPaginaImagen> leidas = leer(f.readAll());
        QCOMPARE(leidas.size(), std::size_t{3});
        for (std::size_t i = 0; i < leidas.size(); ++i) {
            const TPaginaImagen& original = paginas.get_item(static_cast<int>(i));
            QCOMPARE(bits_por_pixel(leidas[i]), bits_por_pixel(original));
            // The original goes through normalizar_raster first, so that both sides are compared
            // in the same raster form.
            QCOMPARE(leidas[i].Img, normalizar_raster(original.Img));
            QCOMPARE(leidas[i].Params.DpiY, original.Params.DpiY);
        }
    }
};

QTEST_MAIN(TestGroup4Tiff)
#include "test_group4_tiff.moc"
