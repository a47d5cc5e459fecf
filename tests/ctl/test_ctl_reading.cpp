// The reading through the command line: `import --proponer` taking what the reading proposes
// for the fields not given, and `read` reading the stored documents that have no text.
#include "cleanup/page_orientation.h"
#include "common/formats.h"
#include "raster/tiff_codec.h"
#include "support/ctl_program.h"
#include "support/document_corpus.h"
#include "support/pdf_pages.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using tramidoc::test::IsolatedEnvironment;
using Run = tramidoc::test::ProgramRun;
using tramidoc::test::ctl;
using tramidoc::test::ctlOk;

namespace {

const QString kKeptReading =
    QStringLiteral("Lectura de una importación anterior del mismo archivo");

} // namespace

class TestCtlReading : public QObject {
    Q_OBJECT

    std::unique_ptr<IsolatedEnvironment> env_;
    // A Spanish invoice with its number, date and country of origin.
    tramidoc::test::CorpusDocument invoice_ =
        tramidoc::test::corpusDocument({.typeIndex = 0, .seed = 42});
    QString pdf_;

    [[nodiscard]] static QString pending()
    {
        return ctl({QStringLiteral("list"), QStringLiteral("--carpeta"), QStringLiteral("1"),
                    QStringLiteral("--desde"), QStringLiteral("01/01/2000")})
            .out;
    }

    [[nodiscard]] static Run readAll()
    {
        return ctlOk({QStringLiteral("read"), QStringLiteral("--todos")});
    }

private slots:
    void initTestCase()
    {
        env_ = tramidoc::test::ctlEnvironment();
        QCOMPARE(ctl({QStringLiteral("init")}).code, 0);
        // The import rules that give the 1-bit 200 dpi pages the save asks for.
        QCOMPARE(ctl({QStringLiteral("config"), QStringLiteral("set"),
                      QStringLiteral("IMPORTACION/COLOR"), QStringLiteral("2")})
                     .code,
                 0);
        QCOMPARE(ctl({QStringLiteral("config"), QStringLiteral("set"),
                      QStringLiteral("IMPORTACION/RESOLUCION"), QStringLiteral("1")})
                     .code,
                 0);
        pdf_ = env_->writeFile(QStringLiteral("factura.pdf"), invoice_.pdf);
    }

    void cleanupTestCase() { env_.reset(); }

    // Proposals are told but not filed unasked: the save stops on the first field missing and
    // the reading is kept, so the next import of the same file takes it without reading again,
    // once.
    void proposalsWaitForAcceptance()
    {
        const QString before = pending();
        const Run refused = ctl({QStringLiteral("import"), pdf_, QStringLiteral("--proponer")});
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("Propuesto --numero ") + invoice_.numero),
                 qPrintable(refused.err));
        QVERIFY(refused.err.contains(QStringLiteral("Debe seleccionar tipo de Documento")));
        QVERIFY(!refused.err.contains(kKeptReading));
        QCOMPARE(pending(), before);

        const Run accepted = ctlOk({QStringLiteral("import"), pdf_, QStringLiteral("--proponer"),
                                    QStringLiteral("--aceptar")});
        QVERIFY2(accepted.err.contains(kKeptReading), qPrintable(accepted.err));
        QVERIFY(pending().contains(invoice_.numero));
        QCOMPARE(readAll().out, QStringLiteral("Leídos 0 de 0 documentos\n"));

        // Filed, the kept reading is gone: the file is read again.
        const Run again = ctlOk({QStringLiteral("import"), pdf_, QStringLiteral("--proponer"),
                                 QStringLiteral("--aceptar"), QStringLiteral("--duplicado")});
        QVERIFY(!again.err.contains(kKeptReading));
    }

    // Every field from the reading with --aceptar, told on standard error; the id alone on
    // standard output; the text stored with the document, so `read` finds nothing left to read.
    void importTakesTheProposals()
    {
        const Run run = ctlOk({QStringLiteral("import"), pdf_, QStringLiteral("--proponer"),
                               QStringLiteral("--aceptar"), QStringLiteral("--duplicado")});
        QCOMPARE(run.code, 0);
        bool isId = false;
        run.out.trimmed().toLongLong(&isId);
        QVERIFY2(isId, qPrintable(run.out));
        const QString date = tramidoc::formats::shortDate(invoice_.fecha);
        QVERIFY2(run.err.contains(QStringLiteral("Propuesto --tipo 1")), qPrintable(run.err));
        QVERIFY(run.err.contains(QStringLiteral("Propuesto --numero ") + invoice_.numero));
        QVERIFY(run.err.contains(QStringLiteral("Propuesto --fecha ") + date));
        QVERIFY(run.err.contains(QStringLiteral("Propuesto --pais %1").arg(invoice_.pais)));
        const QString listed = pending();
        QVERIFY2(listed.contains(invoice_.numero), qPrintable(listed));
        QVERIFY(listed.contains(date));
        QCOMPARE(readAll().out, QStringLiteral("Leídos 0 de 0 documentos\n"));
    }

    // What the command line gives is kept; the rest is proposed, and taken only with --aceptar.
    void givenFieldsWin()
    {
        const Run run =
            ctlOk({QStringLiteral("import"), pdf_, QStringLiteral("--proponer"),
                   QStringLiteral("--aceptar"), QStringLiteral("--numero"), QStringLiteral("MIO-7"),
                   QStringLiteral("--pais"), QStringLiteral("152"), QStringLiteral("--duplicado")});
        QCOMPARE(run.code, 0);
        QVERIFY(!run.err.contains(QStringLiteral("Propuesto --numero")));
        QVERIFY(!run.err.contains(QStringLiteral("Propuesto --pais")));
        QVERIFY(run.err.contains(QStringLiteral("Propuesto --fecha")));
        QVERIFY(pending().contains(QStringLiteral("MIO-7")));

        // Every field given but the country, which stays unset though proposed.
        const Run given =
            ctlOk({QStringLiteral("import"), pdf_, QStringLiteral("--proponer"),
                   QStringLiteral("--tipo"), QStringLiteral("1"), QStringLiteral("--numero"),
                   QStringLiteral("MIO-8"), QStringLiteral("--fecha"), QStringLiteral("01/02/2024"),
                   QStringLiteral("--duplicado")});
        QVERIFY2(given.err.contains(QStringLiteral("Propuesto --pais")), qPrintable(given.err));
        const QString row =
            pending().split(QLatin1Char('\n')).filter(QStringLiteral("MIO-8")).value(0);
        QVERIFY2(!row.contains(QString::number(invoice_.pais)), qPrintable(row));
    }

    // The fields a person gives teach the issuer's places; `issuers` lists what was learnt and
    // forgets it.
    void givenFieldsAreLearnt()
    {
        const QString date = tramidoc::formats::shortDate(invoice_.fecha);
        ctlOk({QStringLiteral("import"), pdf_, QStringLiteral("--proponer"),
               QStringLiteral("--tipo"), QStringLiteral("1"), QStringLiteral("--numero"),
               invoice_.numero, QStringLiteral("--fecha"), date, QStringLiteral("--pais"),
               QString::number(invoice_.pais), QStringLiteral("--duplicado")});
        const QStringList issuers =
            ctlOk({QStringLiteral("issuers")}).out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(issuers.size(), 1);
        const QStringList columns = issuers.first().split(QLatin1Char('\t'));
        QCOMPARE(columns.value(2), QStringLiteral("numero,fecha,pais"));
        QCOMPARE(ctl({QStringLiteral("issuers"), QStringLiteral("forget"), columns.value(0)}).code,
                 0);
        QCOMPARE(ctlOk({QStringLiteral("issuers")}).out, QString());
        const Run unknown =
            ctl({QStringLiteral("issuers"), QStringLiteral("forget"), columns.value(0)});
        QCOMPARE(unknown.code, 1);
        QVERIFY2(unknown.err.contains(QStringLiteral("No hay un emisor aprendido")),
                 qPrintable(unknown.err));
    }

    // For scripts: the proposals with where they were read, and the id filed (null when none).
    void proposalsAsJson()
    {
        const Run refused = ctl({QStringLiteral("import"), pdf_, QStringLiteral("--proponer"),
                                 QStringLiteral("--json"), QStringLiteral("--duplicado")});
        QCOMPARE(refused.code, 1);
        const QJsonObject output = QJsonDocument::fromJson(refused.out.toUtf8()).object();
        QVERIFY2(output.contains(QStringLiteral("id")), qPrintable(refused.out));
        QVERIFY(output.value(QStringLiteral("id")).isNull());
        const QJsonObject numero = output.value(QStringLiteral("propuestas"))
                                       .toObject()
                                       .value(QStringLiteral("numero"))
                                       .toObject();
        QCOMPARE(numero.value(QStringLiteral("valor")).toString(), invoice_.numero);
        QCOMPARE(numero.value(QStringLiteral("pagina")).toInt(), 1);
        const QJsonObject tipo = output.value(QStringLiteral("propuestas"))
                                     .toObject()
                                     .value(QStringLiteral("tipo"))
                                     .toObject();
        QCOMPARE(tipo.value(QStringLiteral("nombre")).toString(),
                 QStringLiteral("Factura comercial"));

        const Run filed = ctlOk({QStringLiteral("import"), pdf_, QStringLiteral("--proponer"),
                                 QStringLiteral("--json"), QStringLiteral("--aceptar"),
                                 QStringLiteral("--duplicado")});
        QVERIFY(QJsonDocument::fromJson(filed.out.toUtf8())
                    .object()
                    .value(QStringLiteral("id"))
                    .toInteger() > 0);
    }

    void importTurnsThePageFedTheWrongWay_data()
    {
        QTest::addColumn<int>("fed"); // quarter turns clockwise
        QTest::addColumn<QString>("named");
        QTest::newRow("upside down") << 2 << QStringLiteral("Página 1 girada 180°");
        QTest::newRow("on its right side")
            << 1 << QStringLiteral("Página 1 girada 90° a la izquierda");
        QTest::newRow("on its left side")
            << 3 << QStringLiteral("Página 1 girada 90° a la derecha");
    }

    // A page fed the wrong way is stored upright, named on standard error as blank pages are,
    // and read as the upright page is.
    void importTurnsThePageFedTheWrongWay()
    {
        QFETCH(int, fed);
        QFETCH(QString, named);
        tramidoc::TPaginasImagen sheets;
        tramidoc::TPaginaImagen& sheet = sheets.add(invoice_.pages.get_item(0));
        tramidoc::turnPage(sheet, fed);
        sheet.pack();
        const QString file =
            env_->writeFile(QStringLiteral("girada.tif"), tramidoc::tiff::writeGroup4(sheets));
        const Run run = ctlOk({QStringLiteral("import"), file, QStringLiteral("--proponer"),
                               QStringLiteral("--aceptar"), QStringLiteral("--duplicado")});
        QCOMPARE(run.code, 0);
        QVERIFY2(run.err.contains(named + QStringLiteral(" para ponerla al derecho\n")),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("Propuesto --numero ") + invoice_.numero),
                 qPrintable(run.err));
        std::vector<QImage> stored;
        tramidoc::tiff::readFile(
            env_->path(QStringLiteral("data/tramidoc/imagenes/%1.img")
                           .arg(run.out.trimmed().toInt(), 8, 10, QLatin1Char('0'))),
            [&stored](tramidoc::TPaginaImagen page, int, int) { stored.push_back(page.image()); });
        QCOMPARE(stored.size(), std::size_t{1});
        QCOMPARE(stored.front(), invoice_.pages.get_item(0).image());
    }

    // A page with nothing to read proposes nothing: the save stops as without --proponer.
    void nothingProposedStopsWithTheSaveMessage()
    {
        const QString before = pending();
        const QString page = env_->path(QStringLiteral("blanco.bmp"));
        QImage white(400, 300, QImage::Format_Mono);
        white.fill(0);
        QVERIFY(white.save(page, "BMP"));
        const Run run = ctl({QStringLiteral("import"), page, QStringLiteral("--proponer")});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("Debe seleccionar tipo de Documento")),
                 qPrintable(run.err));
        QCOMPARE(pending(), before);
    }

    // A digital PDF's text is its own text layer: words no recognition reads (almost white,
    // a few pixels high) are stored and found.
    void digitalPdfStoresItsTextLayer()
    {
        using tramidoc::test::PdfTextLine;
        const QString pdf = env_->writeFile(
            QStringLiteral("digital.pdf"),
            tramidoc::test::textPdf(
                {{{QStringLiteral("FACTURA COMERCIAL Nº 0003-00047781")},
                  {.text = QStringLiteral("Referencia interna ZQX88412"),
                   .color = QColor(250, 250, 250)},
                  {.text = QStringLiteral("pie minúsculo KWY3310"), .pixelSize = 5}}}));
        const Run run =
            ctlOk({QStringLiteral("import"), pdf, QStringLiteral("--proponer"),
                   QStringLiteral("--tipo"), QStringLiteral("1"), QStringLiteral("--numero"),
                   QStringLiteral("DIG-1"), QStringLiteral("--fecha"), QStringLiteral("15/03/2024"),
                   QStringLiteral("--pais"), QStringLiteral("858")});
        QCOMPARE(run.code, 0);
        for (const char* word : {"ZQX88412", "KWY3310", "0003-00047781"}) {
            const Run found = ctlOk(
                {QStringLiteral("search"), QStringLiteral("--texto"), QString::fromLatin1(word)});
            QVERIFY2(found.out.contains(QStringLiteral("DIG-1")), word);
        }
    }

    // Documents stored without reading are read once, with a line per document.
    void leerReadsWhatHasNoText()
    {
        QCOMPARE(readAll().code, 0);
        for (const char* numero : {"SIN-1", "SIN-2"}) {
            QCOMPARE(
                ctlOk({QStringLiteral("import"), pdf_, QStringLiteral("--tipo"),
                       QStringLiteral("1"), QStringLiteral("--numero"), QString::fromLatin1(numero),
                       QStringLiteral("--fecha"), QStringLiteral("15/03/2024"),
                       QStringLiteral("--pais"), QStringLiteral("858")})
                    .code,
                0);
        }
        const Run run = readAll();
        QCOMPARE(run.code, 0);
        QCOMPARE(run.out, QStringLiteral("Leídos 2 de 2 documentos\n"));
        QVERIFY2(run.err.contains(QStringLiteral("Leyendo 1 de 2")), qPrintable(run.err));
        QVERIFY(run.err.contains(QStringLiteral("Leyendo 2 de 2")));
        QCOMPARE(readAll().out, QStringLiteral("Leídos 0 de 0 documentos\n"));
    }
};

QTEST_MAIN(TestCtlReading)
#include "test_ctl_reading.moc"
