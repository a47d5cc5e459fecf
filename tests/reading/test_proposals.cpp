#include "reading/proposals.h"

#include <QtTest>

#include <optional>

using namespace tramidoc;

namespace tramidoc::test {

// The proposals out of read texts: each finder on what documents print, and on text that
// looks like data but is not the document's, where no proposal is the right answer.
class TestProposals : public QObject {
    Q_OBJECT

private slots:
    void type_data();
    void type();
    void number_data();
    void number();
    void date_data();
    void date();
    void country_data();
    void country();
};

using OptInt = std::optional<int>;
using OptText = std::optional<QString>;
using OptDate = std::optional<QDate>;

void TestProposals::type_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptInt>("tipo");
    QTest::newRow("factura") << QStringLiteral("Exportadora S.A.\nFACTURA\nN° 0001-00001234")
                             << OptInt(1);
    QTest::newRow("invoice") << QStringLiteral("COMMERCIAL INVOICE\nNo. 77") << OptInt(1);
    QTest::newRow("title with its number")
        << QStringLiteral("FACTURA N° 0001-00001234\nFecha: 01/02/2024") << OptInt(1);
    QTest::newRow("bill of lading")
        << QStringLiteral("Ocean Line\nBILL OF LADING\nInvoice No. 123") << OptInt(2);
    QTest::newRow("accents dropped by the reading")
        << QStringLiteral("CERTIFICADO DE ANALISIS\nLote 44") << OptInt(13);
    QTest::newRow("accents kept") << QStringLiteral("Póliza de seguro\nAsegurado: X") << OptInt(7);
    QTest::newRow("fitosanitario is not sanitario")
        << QStringLiteral("CERTIFICADO FITOSANITARIO\n") << OptInt(9);
    QTest::newRow("specks between the words")
        << QStringLiteral("POWER OF * ATTORNEY\n") << OptInt(12);
    QTest::newRow("crt") << QStringLiteral("CARTA DE PORTE INTERNACIONAL (CRT)\n") << OptInt(6);
    QTest::newRow("crt inside a word") << QStringLiteral("CERTIFICACION\nCRTX 12") << OptInt();
    QTest::newRow("packing list names the invoice it goes with")
        << QStringLiteral("Exportadora S.A.\nAv. Siempre Viva 123\nTel. 555\n\nPACKING LIST\n"
                          "Invoice No. INV-2024-0001")
        << OptInt(4);
    QTest::newRow("reference to an invoice only")
        << QStringLiteral(
               "Exportadora S.A.\nAv. Siempre Viva 123\nTel. 555\nCUIT 30\n\nCONSTANCIA\n"
               "Según factura N° 0001-00000001")
        << OptInt();
    QTest::newRow("nothing names it")
        << QStringLiteral("Estimados señores:\nAdjuntamos lo pedido.") << OptInt();
    QTest::newRow("empty") << QString() << OptInt();
}

void TestProposals::type()
{
    QFETCH(QString, text);
    QFETCH(OptInt, tipo);
    QCOMPARE(proposalsFrom(text).tipo, tipo);
}

void TestProposals::number_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptText>("numero");
    QTest::newRow("N°") << QStringLiteral("FACTURA\nN° 0001-00012345")
                        << OptText(QStringLiteral("0001-00012345"));
    QTest::newRow("Nº ordinal") << QStringLiteral("FACTURA\nNº A-123")
                                << OptText(QStringLiteral("A-123"));
    QTest::newRow("Nro.") << QStringLiteral("CRT\nNro. AR24/297010")
                          << OptText(QStringLiteral("AR24/297010"));
    QTest::newRow("No.") << QStringLiteral("BILL OF LADING\nNo. BL123456789")
                         << OptText(QStringLiteral("BL123456789"));
    QTest::newRow("Número:") << QStringLiteral("Certificado de origen\nNúmero: 556677")
                             << OptText(QStringLiteral("556677"));
    QTest::newRow("Invoice No.:") << QStringLiteral("Invoice No.: INV-2024-0456")
                                  << OptText(QStringLiteral("INV-2024-0456"));
    QTest::newRow("type's word and a colon") << QStringLiteral("FACTURA\n\nFactura N°: AR08/876829")
                                             << OptText(QStringLiteral("AR08/876829"));
    QTest::newRow("O beside a digit may be a zero")
        << QStringLiteral("FACTURA\nN° ARO8/876829") << OptText();
    QTest::newRow("O among letters")
        << QStringLiteral("FACTURA\nN° PROV-2024-77") << OptText(QStringLiteral("PROV-2024-77"));
    QTest::newRow("case kept") << QStringLiteral("FACTURA\nN° inv-22-7")
                               << OptText(QStringLiteral("inv-22-7"));
    QTest::newRow("quote read before it")
        << QStringLiteral("FACTURA\nN° \"AR57/904792") << OptText(QStringLiteral("AR57/904792"));
    QTest::newRow("own type's label before a lone one")
        << QStringLiteral("PACKING LIST\nNo. 555111\nPacking List No.: PL-9")
        << OptText(QStringLiteral("PL-9"));
    QTest::newRow("the invoice a packing list refers to")
        << QStringLiteral("PACKING LIST\nInvoice No. INV-2024-0001") << OptText();
    QTest::newRow("telephone") << QStringLiteral("FACTURA\nTel. No. 5411-4555-1234") << OptText();
    QTest::newRow("order and container")
        << QStringLiteral("FACTURA\nPedido N° 46218\nContainer No. MSCU1234567") << OptText();
    QTest::newRow("page number") << QStringLiteral("FACTURA\nPágina N° 2") << OptText();
    QTest::newRow("no digit") << QStringLiteral("FACTURA\nN° ORIGINAL") << OptText();
    QTest::newRow("too short") << QStringLiteral("FACTURA\nN° 12") << OptText();
    QTest::newRow("word no without a mark")
        << QStringLiteral("There is no 12345 here") << OptText();
    QTest::newRow("longer than the column")
        << QStringLiteral("FACTURA\nN° ") + QString(60, QLatin1Char('7')) << OptText();
}

void TestProposals::number()
{
    QFETCH(QString, text);
    QFETCH(OptText, numero);
    QCOMPARE(proposalsFrom(text).numero, numero);
}

void TestProposals::date_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptDate>("fecha");
    const OptDate march15(QDate(2024, 3, 15));
    QTest::newRow("dd/MM/yyyy") << QStringLiteral("Fecha: 15/03/2024") << march15;
    QTest::newRow("dd-MM-yyyy") << QStringLiteral("Fecha: 15-03-2024") << march15;
    QTest::newRow("yyyy-MM-dd") << QStringLiteral("Date: 2024-03-15") << march15;
    QTest::newRow("Spanish words")
        << QStringLiteral("Buenos Aires, 15 de marzo de 2024") << march15;
    QTest::newRow("Spanish capitals") << QStringLiteral("15 DE MARZO DE 2024") << march15;
    QTest::newRow("setiembre") << QStringLiteral("3 de setiembre de 2024")
                               << OptDate(QDate(2024, 9, 3));
    QTest::newRow("English month first") << QStringLiteral("Date: March 15, 2024") << march15;
    QTest::newRow("English day first") << QStringLiteral("15 March 2024") << march15;
    QTest::newRow("mixed separators as read") << QStringLiteral("Date: 15.03-2024") << march15;
    QTest::newRow("labelled before earlier unlabelled")
        << QStringLiteral("Ref 01/01/2023\nFecha de emisión: 15/03/2024") << march15;
    QTest::newRow("due date is not the document's")
        << QStringLiteral("Vencimiento: 30/04/2024\nFecha: 15/03/2024") << march15;
    QTest::newRow("due date misread")
        << QStringLiteral("Fecha de vencimienta: 8 de agosto de 2021") << OptDate();
    QTest::newRow("shipper is no shipment")
        << QStringLiteral("Shipper: ABC Ltd.  Date: 15/03/2024") << march15;
    QTest::newRow("shipment date alone")
        << QStringLiteral("Fecha de embarque: 10/03/2024") << OptDate();
    QTest::newRow("day over twelve puts the month first")
        << QStringLiteral("Fecha: 03/15/2024") << march15;
    QTest::newRow("31 February") << QStringLiteral("Fecha: 31/02/2024") << OptDate();
    QTest::newRow("year out of range") << QStringLiteral("Fecha: 15/03/1890") << OptDate();
    QTest::newRow("amount with dots") << QStringLiteral("Total 1.234.567,00\n12.50") << OptDate();
    QTest::newRow("phone number") << QStringLiteral("Tel. 15-4555-1234") << OptDate();
}

void TestProposals::date()
{
    QFETCH(QString, text);
    QFETCH(OptDate, fecha);
    QCOMPARE(proposalsFrom(text).fecha, fecha);
}

void TestProposals::country_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptInt>("pais");
    QTest::newRow("Spanish name") << QStringLiteral("País de origen: Argentina") << OptInt(32);
    QTest::newRow("English name") << QStringLiteral("Country of origin: GERMANY") << OptInt(276);
    QTest::newRow("alpha-2 code") << QStringLiteral("Origen: BR") << OptInt(76);
    QTest::newRow("alpha-3 code") << QStringLiteral("Origin: CHN") << OptInt(156);
    QTest::newRow("code, then specks read as marks")
        << QStringLiteral("Origin: ITA - - .") << OptInt(380);
    QTest::newRow("code, then more words") << QStringLiteral("Origen: AR 12 cajas") << OptInt();
    QTest::newRow("made in") << QStringLiteral("Made in Japan") << OptInt(392);
    QTest::newRow("longest name first")
        << QStringLiteral("Origen: Guinea Ecuatorial") << OptInt(226);
    QTest::newRow("qualified table name") << QStringLiteral("País: Bolivia") << OptInt(68);
    QTest::newRow("labelled beside another address")
        << QStringLiteral("Consignatario: Lima, Perú\nPaís de origen: Chile") << OptInt(152);
    QTest::newRow("one country unlabelled")
        << QStringLiteral("Exportadora S.A.\nMontevideo, Uruguay") << OptInt(858);
    QTest::newRow("destination is not origin")
        << QStringLiteral("País de destino: Uruguay") << OptInt();
    QTest::newRow("consignee's country") << QStringLiteral("Consignee: Lima, Peru") << OptInt();
    QTest::newRow("two countries unlabelled")
        << QStringLiteral("Santiago, Chile\nLima, Perú") << OptInt();
    QTest::newRow("labels disagree")
        << QStringLiteral("Origen: AR\nCountry of origin: Brazil") << OptInt();
    QTest::newRow("name two countries share") << QStringLiteral("Origen: Corea") << OptInt();
    QTest::newRow("code unlabelled") << QStringLiteral("Item AR 12 DE 4") << OptInt();
    QTest::newRow("unknown code") << QStringLiteral("Origen: ZZ") << OptInt();
    QTest::newRow("none") << QStringLiteral("Estimados señores") << OptInt();
}

void TestProposals::country()
{
    QFETCH(QString, text);
    QFETCH(OptInt, pais);
    QCOMPARE(proposalsFrom(text).pais, pais);
}

} // namespace tramidoc::test

QTEST_APPLESS_MAIN(tramidoc::test::TestProposals)
#include "test_proposals.moc"
