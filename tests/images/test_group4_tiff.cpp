#include "common/error.h"
#include "image_fixtures.h"
#include "images/image_readers.h"
#include "images/image_store.h"
#include "images/tiff_codec.h"
#include "support/isolated_environment.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace tramidoc;

namespace {

QString salidaDe(const QString& programa, const QStringList& argumentos)
{
    QProcess p;
    p.start(programa, argumentos);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TPaginasImagen tresPaginas()
{
    TPaginasImagen paginas;
    paginas.add(test::paginaConBloque(QImage::Format_Mono, 200, 200));
    paginas.add(test::paginaConBloque(QImage::Format_Grayscale8, 300, 150));
    paginas.add(test::paginaConBloque(QImage::Format_RGB888, 200, 100));
    return paginas;
}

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

private slots:
    void everyPageIsGroup4OneBitWithItsOwnResolution()
    {
        test::IsolatedEnvironment env;
        const TPaginasImagen paginas = tresPaginas();
        const QByteArray datos = tiff::escribir_g4(paginas);
        const QString archivo = env.writeFile(QStringLiteral("00000042.img"), datos);

        const QString info = salidaDe(QStringLiteral("tiffinfo"), {archivo});
        QCOMPARE(info.count(QStringLiteral("=== TIFF directory")), 3);
        QCOMPARE(info.count(QStringLiteral("Compression Scheme: CCITT Group 4")), 3);
        QCOMPARE(info.count(QStringLiteral("Bits/Sample: 1")), 3);
        QCOMPARE(info.count(QStringLiteral("Samples/Pixel: 1")), 3);
        QCOMPARE(info.count(QStringLiteral("min-is-white")), 3);
        QCOMPARE(info.count(QStringLiteral("Rows/Strip: 64")), 3);
        QVERIFY(info.contains(QStringLiteral("Resolution: 300, 150 pixels/inch")));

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

    void aCopyForTheUserKeepsEachPageDepth()
    {
        test::IsolatedEnvironment env;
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
            QCOMPARE(leidas[i].Img, normalizar_raster(original.Img));
            QCOMPARE(leidas[i].Params.DpiY, original.Params.DpiY);
        }
    }
};

QTEST_MAIN(TestGroup4Tiff)
#include "test_group4_tiff.moc"
