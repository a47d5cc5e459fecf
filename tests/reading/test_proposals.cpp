/*
 * Feeds short texts and hand-built pages to proposalsFrom() and compares single fields of the
 * result: tipo, numero, fecha or pais. Apart from evidence(), the tests come in pairs: Qt Test
 * calls the _data slot first to fill a table of named rows, then calls its partner once per row,
 * which fetches the columns by name. An unset optional in the expected column means that nothing
 * may be proposed, so a wrong guess fails a row just as a missed value does. evidence() also
 * checks which words a proposal was taken from. The slots share no state, so their order does not
 * matter.
 */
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
    // Qt Test pairs these slots by name alone, so a test and its _data slot must be renamed
    // together. Otherwise the test runs without a table and its QFETCH calls find no columns.
    void type_data();
    void type();
    void number_data();
    void number();
    void realNumbers_data();
    void realNumbers();
    void realTypes_data();
    void realTypes();
    void numberPlaces_data();
    void numberPlaces();
    void evidence();
    void date_data();
    void date();
    void country_data();
    void country();
};

using OptInt = std::optional<int>;
using OptText = std::optional<QString>;
using OptDate = std::optional<QDate>;

} // namespace tramidoc::test

// The macro has to stand at global scope with the qualified type name, which is why the test
// namespace is closed before it and reopened after. It registers PageWords with Qt's meta-type
// system, through which test tables keep their cells.
Q_DECLARE_METATYPE(tramidoc::PageWords)

namespace tramidoc::test {

// The expected numbers are the codes of tipo, and the rows tie them to titles: 1 for an invoice, 2
// for a bill of lading, 4 for a packing list, 13 for a certificate of analysis. A changed code has
// to be changed here and in realTypes_data().
void TestProposals::type_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptInt>("tipo");
    QTest::newRow("factura") << QStringLiteral("Exportadora S.A.\nFACTURA\nN° 0001-00001234")
                             << OptInt(1);
    QTest::newRow("invoice") << QStringLiteral("COMMERCIAL INVOICE\nNo. 77") << OptInt(1);
    QTest::newRow("title with its number")
        << QStringLiteral("FACTURA N° 0001-00001234\nFecha: 01/02/2024") << OptInt(1);
    // Both a title and an invoice label occur. The invoice is only a reference below the title, so
    // 2 must win over 1.
    QTest::newRow("bill of lading")
        << QStringLiteral("Ocean Line\nBILL OF LADING\nInvoice No. 123") << OptInt(2);
    QTest::newRow("accents dropped by the reading")
        << QStringLiteral("CERTIFICADO DE ANALISIS\nLote 44") << OptInt(13);
    QTest::newRow("accents kept") << QStringLiteral("Póliza de seguro\nAsegurado: X") << OptInt(7);
    // SANITARIO is the tail of FITOSANITARIO, so a plain substring search could take this for a
    // different certificate. The match has to cover the whole word.
    QTest::newRow("fitosanitario is not sanitario")
        << QStringLiteral("CERTIFICADO FITOSANITARIO\n") << OptInt(9);
    // The reading may turn dirt on the paper into a word of its own. The lone asterisk must not
    // break the three-word title apart.
    QTest::newRow("specks between the words")
        << QStringLiteral("POWER OF * ATTORNEY\n") << OptInt(12);
    QTest::newRow("crt") << QStringLiteral("CARTA DE PORTE INTERNACIONAL (CRT)\n") << OptInt(6);
    // CRT is a title only as a word by itself. Here it merely begins CRTX, and nothing else in the
    // text names a type.
    QTest::newRow("crt inside a word") << QStringLiteral("CERTIFICACION\nCRTX 12") << OptInt();
    // The title comes only on the fifth line, after the sender's address and an empty line, so
    // looking at the top line alone would miss it. The invoice named right below must not replace
    // it.
    QTest::newRow("packing list names the invoice it goes with")
        << QStringLiteral("Exportadora S.A.\nAv. Siempre Viva 123\nTel. 555\n\nPACKING LIST\n"
                          "Invoice No. INV-2024-0001")
        << OptInt(4);
    // The only type word stands in a sentence that points to another document. Leaving the type
    // open is right, because proposing 1 would file the paper as the invoice it mentions.
    QTest::newRow("reference to an invoice only")
        << QStringLiteral(
               "Exportadora S.A.\nAv. Siempre Viva 123\nTel. 555\nCUIT 30\n\nCONSTANCIA\n"
               "Según factura N° 0001-00000001")
        << OptInt();
    QTest::newRow("nothing names it")
        << QStringLiteral("Estimados señores:\nAdjuntamos lo pedido.") << OptInt();
    QTest::newRow("empty") << QString() << OptInt();
}

// Optionals are compared whole, so an unset expectation is met only by an unset result and not by
// a zero.
void TestProposals::type()
{
    QFETCH(QString, text);
    QFETCH(OptInt, tipo);
    QCOMPARE(proposalsFrom(text).tipo, tipo);
}

// The first rows vary the sign before the number, and the later ones vary the value or put a
// foreign number in its place. The column holds text, so leading zeros, dashes and slashes have to
// survive exactly.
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
    // In ARO8/876829 the O follows the two letters AR and touches the digit 8, so it is taken for
    // a misread zero and the result is AR08/876829. The next two rows mark the limits of this
    // repair.
    QTest::newRow("O beside a digit after a short prefix is a zero")
        << QStringLiteral("FACTURA\nN° ARO8/876829") << OptText(QStringLiteral("AR08/876829"));
    // Here five letters, PROVI, come before the O, so it could belong to the word or to the
    // number. With both readings plausible, no number is proposed.
    QTest::newRow("O beside a digit among many letters may be either")
        << QStringLiteral("FACTURA\nN° PROVIO8/2024") << OptText();
    // An O with letters on both sides stays a letter, so PROV must not become PR0V.
    QTest::newRow("O among letters")
        << QStringLiteral("FACTURA\nN° PROV-2024-77") << OptText(QStringLiteral("PROV-2024-77"));
    QTest::newRow("case kept") << QStringLiteral("FACTURA\nN° inv-22-7")
                               << OptText(QStringLiteral("inv-22-7"));
    QTest::newRow("quote read before it")
        << QStringLiteral("FACTURA\nN° \"AR57/904792") << OptText(QStringLiteral("AR57/904792"));
    // The bare label comes first and its value 555111 would be acceptable, yet the label that
    // names the document's own type wins. Position decides only between labels of equal rank. PL-9
    // also shows that four characters are long enough.
    QTest::newRow("own type's label before a lone one")
        << QStringLiteral("PACKING LIST\nNo. 555111\nPacking List No.: PL-9")
        << OptText(QStringLiteral("PL-9"));
    // The page is a packing list, so a number labelled as an invoice's belongs to another
    // document. It must not be used as a fallback when the page has no number of its own.
    QTest::newRow("the invoice a packing list refers to")
        << QStringLiteral("PACKING LIST\nInvoice No. INV-2024-0001") << OptText();
    QTest::newRow("the invoice a certificate names below its own number")
        << QStringLiteral("CERTIFICADO DE ORIGEN\nNumero: 0408-5479\nFactura N° 1094-2323")
        << OptText(QStringLiteral("0408-5479"));
    QTest::newRow("telephone") << QStringLiteral("FACTURA\nTel. No. 5411-4555-1234") << OptText();
    // The word before the sign tells whose number it is. Both values would pass as document
    // numbers by their form, so only Pedido and Container can rule them out.
    QTest::newRow("order and container")
        << QStringLiteral("FACTURA\nPedido N° 46218\nContainer No. MSCU1234567") << OptText();
    QTest::newRow("page number") << QStringLiteral("FACTURA\nPágina N° 2") << OptText();
    QTest::newRow("no digit") << QStringLiteral("FACTURA\nN° ORIGINAL") << OptText();
    QTest::newRow("too short") << QStringLiteral("FACTURA\nN° 12") << OptText();
    // Without a dot or degree sign, a lower-case no is an ordinary word. 12345 would be a fine
    // value, so the refusal has to come from the label.
    QTest::newRow("word no without a mark")
        << QStringLiteral("There is no 12345 here") << OptText();
    // Sixty digits do not fit the column the number is meant for. The value is dropped as a whole,
    // since a shortened number would be a wrong one that looks right.
    QTest::newRow("longer than the column")
        << QStringLiteral("FACTURA\nN° ") + QString(60, QLatin1Char('7')) << OptText();
}

void TestProposals::number()
{
    QFETCH(QString, text);
    QFETCH(OptText, numero);
    QCOMPARE(proposalsFrom(text).numero, numero);
}

void TestProposals::realNumbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptText>("numero");
    // Other numbers a page prints beside the document's, each a way the reading went wrong.
    QTest::newRow("a warehouse's street number")
        << QStringLiteral("Tax Invoice\nWarehouse Address: NO. 42/1, Hosur Road") << OptText();
    // Skipping a foreign number must not end the search: the contract's comes first, and the
    // invoice's own on the next line still has to be found.
    QTest::newRow("a contract's number")
        << QStringLiteral("INVOICE\nContract No. CON02858\nInvoice No. 5521-A")
        << OptText(QStringLiteral("5521-A"));
    QTest::newRow("a contract's number alone")
        << QStringLiteral("INVOICE\nContract No. CON02858") << OptText();
    QTest::newRow("tax number") << QStringLiteral("KEDAI MAJU\nGST No: 000512345678") << OptText();
    QTest::newRow("tax registration")
        << QStringLiteral("KEDAI MAJU\nGST REG NO : 000512345678") << OptText();
    QTest::newRow("company number")
        << QStringLiteral("KEDAI MAJU\n(Co. No. 223344-K)") << OptText();
    QTest::newRow("company registration")
        << QStringLiteral("KEDAI MAJU\nCompany Reg No. :5511223-P") << OptText();
    // Receipts pad their columns with spaces. The run of blanks between Co. and No. must not hide
    // that the number is the company's.
    QTest::newRow("spaced like a receipt")
        << QStringLiteral("KEDAI MAJU\nCo.     No.   223344-K") << OptText();
    QTest::newRow("street number opening the address")
        << QStringLiteral("KEDAI MAJU\nNO. 53, JALAN BESAR\n45400 SELANGOR") << OptText();
    QTest::newRow("street number glued")
        << QStringLiteral("KEDAI MAJU\nNo.12, Jalan Permas") << OptText();
    // 4211 is long enough for a document number and no comma follows it, unlike in the two rows
    // above. What gives it away as a street number is the text going on after it.
    QTest::newRow("street number going on")
        << QStringLiteral("KEDAI MAJU\nNO. 4211 JALAN BESAR") << OptText();
    QTest::newRow("the receipt's own after the tax number")
        << QStringLiteral("KEDAI MAJU\nGST No: 000512345678\nReceipt No: CS1801/2703")
        << OptText(QStringLiteral("CS1801/2703"));
    // The owner can also stand after the sign: BC between N° and the value makes this an order's
    // number, although the page is an invoice.
    QTest::newRow("an order's number in French")
        << QStringLiteral("FACTURE\nN° BC # BC05299") << OptText();
    QTest::newRow("a customer's") << QStringLiteral("FACTURE\nN° client: 40412") << OptText();
    // The document's own labels in the languages documents are written in.
    QTest::newRow("Facture n°") << QStringLiteral("Facture n° 2015-0412")
                                << OptText(QStringLiteral("2015-0412"));
    QTest::newRow("N° de facture")
        << QStringLiteral("N° de facture : F-7781") << OptText(QStringLiteral("F-7781"));
    QTest::newRow("Rechnungsnr.") << QStringLiteral("RECHNUNG\nRechnungsnr.: 2014-118")
                                  << OptText(QStringLiteral("2014-118"));
    // Label and value reach the finder as one word, because no space follows the colon. The value
    // has to be cut out of that word.
    QTest::newRow("Rechnungsnummer glued")
        << QStringLiteral("Rechnungsnummer:77120") << OptText(QStringLiteral("77120"));
    QTest::newRow("Factuurnummer")
        << QStringLiteral("FACTUUR\nFactuurnummer 20140329") << OptText(QStringLiteral("20140329"));
    QTest::newRow("Nota Fiscal Nº")
        << QStringLiteral("Nota Fiscal Nº 000.123.456") << OptText(QStringLiteral("000.123.456"));
    QTest::newRow("Fattura n.") << QStringLiteral("Fattura n. 118/2016")
                                << OptText(QStringLiteral("118/2016"));
    QTest::newRow("degree sign lost")
        << QStringLiteral("FACTURA\nN 0003-00047781") << OptText(QStringLiteral("0003-00047781"));
    QTest::newRow("label misread by a letter")
        << QStringLiteral("INVOICE\nInvoiee Number: INV-3318")
        << OptText(QStringLiteral("INV-3318"));
    // The lone # and - are words of their own after the label. They have to be stepped over, or
    // one of them would be tried as the value.
    QTest::newRow("marks between label and value")
        << QStringLiteral("FACTURE\nN° Facture # - FA01/2015/0324")
        << OptText(QStringLiteral("FA01/2015/0324"));
    // No sign announces the number. It is accepted because it directly follows the title, and
    // Client on the next line stays out of it.
    QTest::newRow("title with its number and no sign")
        << QStringLiteral("Facture FA02/2015/0200\nClient: Marc")
        << OptText(QStringLiteral("FA02/2015/0200"));
}

void TestProposals::realNumbers()
{
    QFETCH(QString, text);
    QFETCH(OptText, numero);
    QCOMPARE(proposalsFrom(text).numero, numero);
}

// The same codes as in type_data(), reached from titles in other languages and from titles damaged
// by the reading.
void TestProposals::realTypes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptInt>("tipo");
    QTest::newRow("French") << QStringLiteral("Wood Corner\nFACTURE\nDate: 18/01/2015")
                            << OptInt(1);
    QTest::newRow("German") << QStringLiteral("Musterfirma GmbH\nRECHNUNG Nr. 2014-118")
                            << OptInt(1);
    QTest::newRow("Dutch") << QStringLiteral("Factuur\nFactuurnummer 20140329") << OptInt(1);
    QTest::newRow("Portuguese") << QStringLiteral("NOTA FISCAL Nº 000.123.456") << OptInt(1);
    QTest::newRow("Italian") << QStringLiteral("FATTURA n. 118/2016") << OptInt(1);
    QTest::newRow("a receipt's tax invoice")
        << QStringLiteral("KEDAI MAJU\nTAX INVOICE") << OptInt(1);
    // One extra letter separates FACTUIRE from FACTURE, and the next row has a stray space inside
    // the word. Both must still count as the title.
    QTest::newRow("title misread by a letter")
        << QStringLiteral("FACTUIRE\nDate: 2015-30-01") << OptInt(1);
    QTest::newRow("title split in two") << QStringLiteral("Factu re FA02/2016/0106") << OptInt(1);
    QTest::newRow("French packing list naming its invoice")
        << QStringLiteral("Expediteur SA\nLISTE DE COLISAGE\nRéf.\nFacture N° 12") << OptInt(4);
    // Facturation begins like FACTURE, so this row keeps the tolerance for misread titles from
    // reaching words that are merely related.
    QTest::newRow("billing address is no title")
        << QStringLiteral("Adresse de facturation\nRue 12") << OptInt();
}

void TestProposals::realTypes()
{
    QFETCH(QString, text);
    QFETCH(OptInt, tipo);
    QCOMPARE(proposalsFrom(text).tipo, tipo);
}

namespace {

// A word of the given height at x on the line at y.
ReadWord placed(const QString& text, int x, int y, int width, int block, int line,
                float confidence = 95, int height = 20)
{
    // Block and line come from the caller and are not worked out from the box. A page built from
    // these words has to keep them in step with the coordinates by hand.
    return {.text = text,
            .box = QRect(x, y, width, height),
            .block = block,
            .line = line,
            .confidence = confidence};
}

} // namespace

// These pages are built word by word because plain text cannot express columns and distances.
// Variants are copies of a page with one thing changed, so a failing row points at that one
// condition.
void TestProposals::numberPlaces_data()
{
    QTest::addColumn<PageWords>("page");
    QTest::addColumn<OptText>("numero");
    // Number: ends at x 340 and its value starts at 700, on the same y but in another block. Only
    // the position links the two. The order's number has the same layout one row lower and must
    // not be picked.
    PageWords beside;
    beside.size = QSize(1700, 2200);
    // The label's cell, then the value in the column beside it, read as another block.
    beside.words = {placed(QStringLiteral("INVOICE"), 100, 60, 200, 0, 0, 95, 40),
                    placed(QStringLiteral("Invoice"), 100, 300, 110, 1, 1),
                    placed(QStringLiteral("Number:"), 220, 300, 120, 1, 1),
                    placed(QStringLiteral("42183017"), 700, 300, 130, 2, 2),
                    placed(QStringLiteral("Order"), 100, 340, 80, 1, 3),
                    placed(QStringLiteral("Number:"), 190, 340, 120, 1, 3),
                    placed(QStringLiteral("PO-5512"), 700, 340, 130, 2, 4)};
    QTest::newRow("value in the column beside its label")
        << beside << OptText(QStringLiteral("42183017"));
    // The label N° de facture spans x 400 to 570 and the value 380 to 610, so their edges do not
    // line up and the overlap has to decide. The blank word at y 340 covers all the columns and
    // must not be counted as the line below.
    PageWords header;
    header.size = QSize(1700, 2200);
    // A table's header row with the values under it, a rule read as an empty word between.
    header.words = {placed(QStringLiteral("FACTURE"), 1200, 50, 300, 0, 0, 92, 40),
                    placed(QStringLiteral("Date"), 150, 300, 50, 1, 1),
                    placed(QStringLiteral("N°"), 400, 300, 30, 1, 1),
                    placed(QStringLiteral("de"), 440, 300, 30, 1, 1),
                    placed(QStringLiteral("facture"), 480, 300, 90, 1, 1),
                    placed(QStringLiteral("Échéance"), 800, 300, 110, 1, 1),
                    placed(QStringLiteral(" "), 80, 340, 1500, 2, 2),
                    placed(QStringLiteral("18/01/2015"), 140, 375, 130, 3, 3),
                    placed(QStringLiteral("INV/01/2015/074320"), 380, 375, 230, 3, 3),
                    placed(QStringLiteral("18/04/2015"), 790, 375, 130, 3, 3)};
    QTest::newRow("value under its header cell")
        << header << OptText(QStringLiteral("INV/01/2015/074320"));
    // Word 8 is the invoice number. Only its confidence drops, from 95 to 30, so the missing
    // proposal can have no other cause. Inserting a word into header shifts this index and the
    // start of the loop below.
    PageWords faint = header;
    faint.words.at(8).confidence = 30;
    QTest::newRow("value read with little confidence") << faint << OptText();
    // Words 7 to 9 are the row of values. Moving them from y 375 to 775 leaves them in their
    // columns but 475 below the header, too far to belong to it.
    PageWords far = header;
    for (std::size_t i = 7; i < far.words.size(); ++i) {
        far.words.at(i).box.translate(0, 400);
    }
    QTest::newRow("nothing under the header for lines") << far << OptText();
    // The number spans x 1250 to 1510 and so covers the title's 1300 to 1460, while Globex ends at
    // 190, well outside. With no label on the page, the place under the title is the only hint.
    PageWords titled;
    titled.size = QSize(1700, 2200);
    // The title alone on its line, its number under it in the head, its label lost (white on a
    // coloured band), with the customer's block to the left.
    titled.words = {placed(QStringLiteral("INVOICE"), 1300, 50, 160, 0, 0, 92, 26),
                    placed(QStringLiteral("INV/01/2015/0743"), 1250, 190, 260, 1, 1),
                    placed(QStringLiteral("Globex"), 100, 230, 90, 1, 2),
                    placed(QStringLiteral("Date"), 1250, 236, 60, 1, 2)};
    QTest::newRow("number under a title alone")
        << titled << OptText(QStringLiteral("INV/01/2015/0743"));
    // A date has digits and slashes just as many document numbers do, so it must be recognised as
    // a date to be refused. The box stays the same, so only the text differs from the row above.
    PageWords dated = titled;
    dated.words.at(1).text = QStringLiteral("18/01/2015");
    QTest::newRow("a date under the title is no number") << dated << OptText();
    PageWords named = titled;
    named.words.at(1).text = QStringLiteral("Globex");
    QTest::newRow("a name under the title is no number") << named << OptText();
}

void TestProposals::numberPlaces()
{
    QFETCH(PageWords, page);
    QFETCH(OptText, numero);
    QCOMPARE(proposalsFrom(page).numero, numero);
}

void TestProposals::evidence()
{
    // Splitting at blanks gives Wood and Corner as words 0 and 1, FACTURE as 2, the label as 3 to
    // 5 and the number as 6. The boxes are compared with those of the page itself, so the test
    // does not depend on the coordinates wordsFromText() chooses.
    const PageWords page =
        wordsFromText(QStringLiteral("Wood Corner\nFACTURE\n\nN° de facture: FA01/2015/0560"));
    const ReadingProposals proposals = proposalsFrom(page);
    QCOMPARE(proposals.tipo, OptInt(1));
    QCOMPARE(proposals.tipoEvidence.label, QStringLiteral("FACTURE"));
    QCOMPARE(proposals.tipoEvidence.box, page.words.at(2).box);
    QCOMPARE(proposals.numero, OptText(QStringLiteral("FA01/2015/0560")));
    // The label is reported as printed, with its case and colon and joined from three words, while
    // the box below belongs to the value alone.
    QCOMPARE(proposals.numeroEvidence.label, QStringLiteral("N° de facture:"));
    QCOMPARE(proposals.numeroEvidence.box, page.words.at(6).box);
    QCOMPARE(proposals.numeroEvidence.confidence, 100.0F);
    QCOMPARE(proposals.numeroEvidence.page, 0);
}

// Rows with the same date in different notations share march15, so each checks only the notation.
// An unset date is expected where the text has only another event's date, an impossible one or no
// date.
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
    // The label outranks the order in the text: 01/01/2023 is a valid date and comes first, but
    // nothing marks it as the document's.
    QTest::newRow("labelled before earlier unlabelled")
        << QStringLiteral("Ref 01/01/2023\nFecha de emisión: 15/03/2024") << march15;
    QTest::newRow("due date is not the document's")
        << QStringLiteral("Vencimiento: 30/04/2024\nFecha: 15/03/2024") << march15;
    // Vencimienta is one letter off the word for a due date. If the misreading were not
    // recognised, Fecha before it would pass the due date off as the document's own.
    QTest::newRow("due date misread")
        << QStringLiteral("Fecha de vencimienta: 8 de agosto de 2021") << OptDate();
    // Shipper starts like shipment, whose dates are refused. The word must not cost the document
    // the date that follows on the same line.
    QTest::newRow("shipper is no shipment")
        << QStringLiteral("Shipper: ABC Ltd.  Date: 15/03/2024") << march15;
    QTest::newRow("shipment date alone")
        << QStringLiteral("Fecha de embarque: 10/03/2024") << OptDate();
    // 15 cannot be a month, so the usual day-first order is given up and 03 is taken as the month.
    QTest::newRow("day over twelve puts the month first")
        << QStringLiteral("Fecha: 03/15/2024") << march15;
    // A day that does not exist is dropped and not carried over into March.
    QTest::newRow("31 February") << QStringLiteral("Fecha: 31/02/2024") << OptDate();
    QTest::newRow("year out of range") << QStringLiteral("Fecha: 15/03/1890") << OptDate();
    QTest::newRow("amount with dots") << QStringLiteral("Total 1.234.567,00\n12.50") << OptDate();
    // The number starts like a day and a dash, but the 4555 after it can be no month.
    QTest::newRow("phone number") << QStringLiteral("Tel. 15-4555-1234") << OptDate();
}

void TestProposals::date()
{
    QFETCH(QString, text);
    QFETCH(OptDate, fecha);
    QCOMPARE(proposalsFrom(text).fecha, fecha);
}

// The expected values are ISO 3166-1 numeric codes held as integers, so Argentina's 032 is written
// 32 and Brazil's 076 is 76.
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
    // In contrast to the row above, real words follow the code. Two letters at the start of a
    // longer phrase are too weak a sign of a country, even after a label.
    QTest::newRow("code, then more words") << QStringLiteral("Origen: AR 12 cajas") << OptInt();
    QTest::newRow("made in") << QStringLiteral("Made in Japan") << OptInt(392);
    // Guinea is a country too, with a code of its own. Trying the short name first would stop
    // there and give the wrong one.
    QTest::newRow("longest name first")
        << QStringLiteral("Origen: Guinea Ecuatorial") << OptInt(226);
    QTest::newRow("qualified table name") << QStringLiteral("País: Bolivia") << OptInt(68);
    QTest::newRow("labelled beside another address")
        << QStringLiteral("Consignatario: Lima, Perú\nPaís de origen: Chile") << OptInt(152);
    QTest::newRow("one country unlabelled")
        << QStringLiteral("Exportadora S.A.\nMontevideo, Uruguay") << OptInt(858);
    QTest::newRow("destination is not origin")
        << QStringLiteral("País de destino: Uruguay") << OptInt();
    // The text names a single country, as in the unlabelled row for Uruguay, but here it is the
    // consignee's. Being the only one is not enough when the line says whose it is.
    QTest::newRow("consignee's country") << QStringLiteral("Consignee: Lima, Peru") << OptInt();
    QTest::newRow("two countries unlabelled")
        << QStringLiteral("Santiago, Chile\nLima, Perú") << OptInt();
    // AR stands for 32 and Brazil for 76. Two labels of equal rank that contradict each other
    // cancel out, and the first does not win.
    QTest::newRow("labels disagree")
        << QStringLiteral("Origen: AR\nCountry of origin: Brazil") << OptInt();
    QTest::newRow("name two countries share") << QStringLiteral("Origen: Corea") << OptInt();
    // AR and DE are both valid codes, but DE is also a common Spanish word. Bare codes therefore
    // count only after a label.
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

// The tests need no application object or event loop, so this main creates none. The include after
// it brings in the meta-object code, which has to be compiled here because the Q_OBJECT class is
// defined in this source file.
QTEST_APPLESS_MAIN(tramidoc::test::TestProposals)
#include "test_proposals.moc"
