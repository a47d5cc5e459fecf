#include "common/error.h"
#include "common/settings_store.h"
#include "image_fixtures.h"
#include "images/binarization.h"
#include "images/transforms.h"
#include "support/isolated_environment.h"

#include <QPainter>
#include <QTest>

#include <limits>

using namespace tramidoc;

namespace {

TPaginaImagen pagina(const QString& clase)
{
    if (clase == QStringLiteral("bw200")) {
        return test::paginaConBloque(QImage::Format_Mono, 200, 200);
    }
    if (clase == QStringLiteral("bw200x300")) {
        return test::paginaConBloque(QImage::Format_Mono, 200, 300);
    }
    if (clase == QStringLiteral("bw300")) {
        return test::paginaConBloque(QImage::Format_Mono, 300, 300);
    }
    if (clase == QStringLiteral("gray200")) {
        return test::paginaConBloque(QImage::Format_Grayscale8, 200, 200);
    }
    return test::paginaConBloque(QImage::Format_RGB888, 300, 300);
}

int tinta(const QImage& mono, QRect zona)
{
    int negros = 0;
    for (int y = zona.top(); y <= zona.bottom(); ++y) {
        for (int x = zona.left(); x <= zona.right(); ++x) {
            negros += mono.pixelIndex(x, y);
        }
    }
    return negros;
}

} // namespace

class TestImageTransforms : public QObject {
    Q_OBJECT

    // The conversions of a document consult the settings: never the user's own.
    std::unique_ptr<test::IsolatedEnvironment> env_;

private slots:
    void init() { env_ = std::make_unique<test::IsolatedEnvironment>(); }
    void cleanup() { env_.reset(); }

    void saveChecks_data()
    {
        QTest::addColumn<QString>("pages");
        QTest::addColumn<bool>("noValidaBN");
        QTest::addColumn<bool>("noValidaRes");
        QTest::addColumn<QString>("message");

        QTest::newRow("colour page refused for its bits")
            << QStringLiteral("color300") << false << false
            << "Pagina 1 - Imagen en 24 bits de color";
        QTest::newRow("bits check off: the resolution refuses")
            << QStringLiteral("color300") << true << false
            << "Pagina 1 - Resolucion distinta a 200 dpi";
        QTest::newRow("both checks off") << QStringLiteral("color300") << true << true << "";
        QTest::newRow("only the horizontal resolution counts")
            << QStringLiteral("bw200x300") << false << false << "";
        QTest::newRow("the first wrong page is named")
            << QStringLiteral("bw200 bw200 gray200 color300") << false << false
            << "Pagina 3 - Imagen en 8 bits de color";
        QTest::newRow("bits before resolution") << QStringLiteral("bw300 gray200") << false << false
                                                << "Pagina 2 - Imagen en 8 bits de color";
        QTest::newRow("resolution of a later page")
            << QStringLiteral("bw200 bw300") << false << false
            << "Pagina 2 - Resolucion distinta a 200 dpi";
    }

    void saveChecks()
    {
        QFETCH(QString, pages);
        QFETCH(bool, noValidaBN);
        QFETCH(bool, noValidaRes);
        QFETCH(QString, message);

        TPaginasImagen paginas;
        for (const QString& clase : pages.split(u' ')) {
            paginas.add(pagina(clase));
        }
        QCOMPARE(verifico_paginas(paginas, noValidaBN, noValidaRes).value_or(QString()), message);
    }

    void transformsAndImportRules()
    {
        TPaginasImagen paginas;
        paginas.add(pagina(QStringLiteral("color300")));
        paginas.add(pagina(QStringLiteral("bw300")));

        transformar_a_bw(paginas);
        for (const TPaginaImagen& p : paginas) {
            QCOMPARE(bits_por_pixel(p), 1);
            QCOMPARE(p.Img.size(), QSize(96, 64));
            QCOMPARE(p.Img.pixelIndex(3, 3), 1);
            QCOMPARE(p.Img.pixelIndex(80, 50), 0);
        }
        // A page turned to black and white by hand goes back to gray under colour rule 1.
        aplicar_reglas_importacion(paginas, ReglasImportacion{1, 0});
        for (const TPaginaImagen& p : paginas) {
            QCOMPARE(bits_por_pixel(p), 8);
            QCOMPARE(p.Params.DpiX, 300);
            QCOMPARE(qGray(p.Img.pixel(3, 3)), 0);
            QCOMPARE(qGray(p.Img.pixel(80, 50)), 255);
        }
        aplicar_reglas_importacion(paginas, ReglasImportacion{0, 1});
        QCOMPARE(bits_por_pixel(paginas.get_item(0)), 8);
        QCOMPARE(paginas.get_item(1).Params.DpiX, 200);
        QCOMPARE(paginas.get_item(1).Params.DpiY, 200);
        QCOMPARE(paginas.get_item(1).Img.size(), QSize(96, 64));
    }

    void anyStatedResolutionThresholds_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::newRow("unknown") << 0;
        QTest::newRow("negative") << -300;
        QTest::newRow("100,000,000 dpi") << 100000000;
        QTest::newRow("largest int") << std::numeric_limits<int>::max();
    }

    void anyStatedResolutionThresholds()
    {
        // The window grows with the resolution; whatever a page says, it stays within the page.
        QFETCH(int, dpi);
        TPaginaImagen p = pagina(QStringLiteral("gray200"));
        p.Params.DpiX = dpi;
        transformar_a_bw(p);
        QCOMPARE(bits_por_pixel(p), 1);
        QCOMPARE(p.Img.pixelIndex(3, 3), 1);
        QCOMPARE(p.Img.pixelIndex(80, 50), 0);
    }

    void conversionsRefuseADocumentOverItsLimits()
    {
        salvo_ini({}, QStringLiteral("IMAGENES"), QStringLiteral("MAX_MEGAPIXELES"),
                  QStringLiteral("1"));
        TPaginasImagen paginas;
        TPaginaImagen grande = pagina(QStringLiteral("bw200"));
        grande.Img = grande.Img.scaled(800, 800);
        paginas.add(grande);
        paginas.add(grande);
        QVERIFY_THROWS_EXCEPTION(Error, transformar_a_grises(paginas));
        QVERIFY_THROWS_EXCEPTION(Error,
                                 aplicar_reglas_importacion(paginas, ReglasImportacion{1, 0}));
        // Nothing was half converted.
        QCOMPARE(bits_por_pixel(paginas.get_item(0)), 1);
        QCOMPARE(bits_por_pixel(paginas.get_item(1)), 1);
        paginas.remove(1);
        transformar_a_grises(paginas);
        QCOMPARE(bits_por_pixel(paginas.get_item(0)), 8);
    }

    void shadedPaperStaysWhiteAndTextStaysBlack()
    {
        // Paper darkening from white to mid gray across the page, text on both sides.
        QImage gris(800, 300, QImage::Format_Grayscale8);
        for (int y = 0; y < gris.height(); ++y) {
            uchar* linea = gris.scanLine(y);
            for (int x = 0; x < gris.width(); ++x) {
                linea[x] = static_cast<uchar>(250 - x * 150 / gris.width());
            }
        }
        QPainter pintor(&gris);
        pintor.setPen(QColor(40, 40, 40));
        QFont letra;
        letra.setPixelSize(40);
        pintor.setFont(letra);
        pintor.drawText(QRect(20, 100, 300, 60), Qt::AlignLeft, QStringLiteral("FACTURA"));
        pintor.drawText(QRect(500, 100, 300, 60), Qt::AlignLeft, QStringLiteral("FACTURA"));
        pintor.end();

        const QImage mono = binarizacion::a_blanco_y_negro(gris);
        const QRect papelOscuro(500, 200, 280, 90);
        const QRect textoOscuro(500, 100, 250, 60);
        const QRect textoClaro(20, 100, 250, 60);
        QCOMPARE(tinta(mono, papelOscuro), 0);
        QVERIFY(tinta(mono, textoOscuro) > 500);
        QVERIFY(tinta(mono, textoClaro) > 500);
        // A global threshold turns the dark paper black: the reason for the adaptive one.
        QVERIFY(tinta(binarizacion::otsu(gris), papelOscuro) > papelOscuro.width() * 10);
    }
};

QTEST_MAIN(TestImageTransforms)
#include "test_image_transforms.moc"
