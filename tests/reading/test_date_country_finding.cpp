/*
 * Runs short pages of text through the reading and compares the proposed document date and issuer
 * country with what a person would pick. The two table-driven tests send a row's text through
 * proposalsFrom, so word layout, finders and proposals are checked together; an empty optional as
 * the expected value means the reading must propose nothing. The evidence tests call
 * findDocumentDate and findCountry on a laid-out page, to check which label and box the value came
 * from, and then that the proposals carry the same evidence. One further test builds its words by
 * hand, for a layout that plain text cannot express.
 */
#include "reading/country_finder.h"
#include "reading/date_finder.h"
#include "reading/proposals.h"
#include "support/fixed_clock.h"

#include <QtTest>

#include <optional>

using namespace tramidoc;

namespace tramidoc::test {

// The document's date and the issuer's country as pages print them: labels beside or above
// their values, other dates and other parties' addresses around them, in the languages the
// reading knows. Texts are laid out as words on a grid (two spaces or more start another cell).
class TestDateCountryFinding : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its table by name: date_data() fills the rows, then date() runs
    // once for each row.
    void date_data();
    void date();
    void dateEvidence();
    void valueBesideItsLabelInAnotherBlock();
    void country_data();
    void country();
    void countryEvidence();

private:
    // Today for the whole suite. The rows on the plausible range depend on it: 15/03/2025 must lie
    // after it, while the printing date 20/06/2024 lies before it and has to be ruled out by its
    // label instead.
    FixedClock clock_{QDateTime(QDate(2024, 6, 30), QTime(12, 0))};
};

using OptDate = std::optional<QDate>;
using OptInt = std::optional<int>;

// ISO 3166-1 numeric codes, written without the standard's leading zeros: 032 would be an octal
// literal in C++, that is 26.
constexpr int kArgentina = 32;
constexpr int kAustria = 40;
constexpr int kFrance = 250;
constexpr int kGermany = 276;
constexpr int kMalaysia = 458;
constexpr int kNetherlands = 528;
constexpr int kSpain = 724;
constexpr int kUnitedStates = 840;

void TestDateCountryFinding::date_data()
{
    // Column names and types must match the QFETCH calls in date(); a mismatch shows up when the
    // test runs, not when it compiles.
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptDate>("fecha");
    // Held as OptDate, not QDate, because a row's value must have exactly the column's type. The
    // other rows wrap their dates for the same reason.
    const OptDate march15(QDate(2024, 3, 15));

    // The due date beside or above the document's.
    QTest::newRow("due date in the column beside")
        << QStringLiteral("INVOICE\n\nInvoice Date    Due Date\n15/03/2024      14/04/2024")
        << march15;
    // Both second cells start at character 14, so the column ties 15/03/2024 to its heading;
    // taking the first date on the page would give the due date.
    QTest::newRow("due date first in a header row")
        << QStringLiteral("Échéance      Date de facture\n14/04/2024    15/03/2024") << march15;
    QTest::newRow("due date on the line above")
        << QStringLiteral("Fälligkeitsdatum: 14.04.2024\nRechnungsdatum: 15.03.2024") << march15;
    QTest::newRow("due date alone")
        << QStringLiteral("Payment due: 14/04/2024\nThank you for your business") << OptDate();
    // The misspelt heading must still count as a due date. It starts at character 8 while the
    // first date runs to character 9, so the columns overlap slightly.
    QTest::newRow("label misread by a letter")
        << QStringLiteral("Date    Echéacnce\n2024-03-15    2024-04-14") << march15;
    // The order, delivery and printing dates.
    QTest::newRow("order date above")
        << QStringLiteral("Order Date: 01/03/2024\nInvoice Date: 15/03/2024") << march15;
    // The two unwanted labels also end in "datum", so matching a label by its ending would accept
    // the order or delivery date.
    QTest::newRow("order and delivery dates beside")
        << QStringLiteral("Bestelldatum  01.03.2024  Lieferdatum  10.03.2024  Datum  15.03.2024")
        << march15;
    QTest::newRow("printing date first")
        << QStringLiteral("Printed on 20/06/2024\n\nTAX INVOICE\nDate: 15/03/2024") << march15;
    QTest::newRow("delivery date only") << QStringLiteral("Leverdatum: 10-03-2024") << OptDate();
    // Month first where a day over twelve shows it, the due date below no help.
    QTest::newRow("US date, day over twelve")
        << QStringLiteral("Invoice Date: 03/15/2024\nDue Date: 04/14/2024") << march15;
    // 03/04 alone could be 3 April or 4 March. 04/13 can only be month first, so the due date
    // settles the page's order, though its value is not proposed.
    QTest::newRow("US date shown by the due date")
        << QStringLiteral("Invoice Date: 03/04/2024\nDue Date: 04/13/2024")
        << OptDate(QDate(2024, 3, 4));
    // No number here exceeds twelve; the issuer's US address is what makes 03/04 the 4th of March.
    QTest::newRow("US issuer") << QStringLiteral(
                                      "Contoso Ltd.\n123 Pine St, Seattle, WA 98109-5210, US\n\n"
                                      "Invoice Date: 03/04/2024")
                               << OptDate(QDate(2024, 3, 4));
    QTest::newRow("day first in a Spanish page")
        << QStringLiteral("Factura de la empresa\nFecha de emisión: 03/04/2024")
        << OptDate(QDate(2024, 4, 3));
    // The counterpart of the US issuer: the address is American too, but the country is named in
    // French, and the page's language wins, giving 7 April and not 4 July.
    QTest::newRow("US address named in French")
        << QStringLiteral("Gemini Furniture\nFairfield CA 94535\nÉtats-Unis\n\nDate\n07/04/2015")
        << OptDate(QDate(2015, 4, 7));
    // English words alone do not settle the order, so the reading proposes nothing rather than
    // guess.
    QTest::newRow("nothing tells day from month")
        << QStringLiteral("Invoice Date: 03/04/2024") << OptDate();
    // Month names and abbreviations.
    QTest::newRow("German month") << QStringLiteral("Berlin, 7. Mai 2014")
                                  << OptDate(QDate(2014, 5, 7));
    QTest::newRow("Dutch month") << QStringLiteral("Factuurdatum: 29 maart 2014")
                                 << OptDate(QDate(2014, 3, 29));
    QTest::newRow("English abbreviation in capitals")
        << QStringLiteral("05 MAR 2018 18:24") << OptDate(QDate(2018, 3, 5));
    QTest::newRow("English month first")
        << QStringLiteral("Date: Jan 1, 2022") << OptDate(QDate(2022, 1, 1));
    QTest::newRow("Portuguese month")
        << QStringLiteral("Data de emissão: 15 de março de 2023") << OptDate(QDate(2023, 3, 15));
    QTest::newRow("French month") << QStringLiteral("Paris, le 1er février 2020")
                                  << OptDate(QDate(2020, 2, 1));
    QTest::newRow("Italian month")
        << QStringLiteral("Data fattura: 3 febbraio 2020") << OptDate(QDate(2020, 2, 3));
    QTest::newRow("abbreviation with a hyphen")
        << QStringLiteral("Date: 12-Jan-2019") << OptDate(QDate(2019, 1, 12));
    // Two-digit years.
    QTest::newRow("two-digit year, day over twelve")
        << QStringLiteral("28-12-17 18:52") << OptDate(QDate(2017, 12, 28));
    // 12-01-19 could also be 1 December 2019 or 19 January 2012. The Malaysian company form points
    // to day first and year last.
    QTest::newRow("two-digit year, Malaysian shop")
        << QStringLiteral("KEDAI ABC SDN BHD\nDate: 12-01-19") << OptDate(QDate(2019, 1, 12));
    // The same conclusion without a company form: the country comes from the city beside its
    // postal code.
    QTest::newRow("shop in a capital city")
        << QStringLiteral("KEDAI RUNCIT GIN\nNO 9, JALAN AIR\n53200, KUALA LUMPUR.\nDate: 02/12/17")
        << OptDate(QDate(2017, 12, 2));
    QTest::newRow("two-digit year dotted")
        << QStringLiteral("Rechnungsdatum: 07.05.14") << OptDate(QDate(2014, 5, 7));
    // Read month first, 11.14.00 would pass as 14 November 2000.
    QTest::newRow("a time is no date") << QStringLiteral("11.14.00 Total 12.50") << OptDate();
    // ISO and year-first forms.
    QTest::newRow("ISO") << QStringLiteral("Date: 2024-03-04") << OptDate(QDate(2024, 3, 4));
    // 2024-30-04 can only be year, day, month, so 2024-04-03 is read the same way, as 4 March,
    // against its usual ISO meaning.
    QTest::newRow("year, day, month shown by the page")
        << QStringLiteral("Date: 2024-04-03\nÀ régler avant: 2024-30-04")
        << OptDate(QDate(2024, 3, 4));
    // The plausible range.
    QTest::newRow("after today") << QStringLiteral("Date: 15/03/2025") << OptDate();
    QTest::newRow("decades back") << QStringLiteral("Date: 15/03/1994") << OptDate();
    // An implausible date is skipped without ending the search.
    QTest::newRow("after today unlabelled, then a good one")
        << QStringLiteral("Valid 15/03/2031\n15/03/2024") << march15;
}

void TestDateCountryFinding::date()
{
    QFETCH(QString, text);
    QFETCH(OptDate, fecha);
    QCOMPARE(proposalsFrom(text).fecha, fecha);
}

void TestDateCountryFinding::dateEvidence()
{
    // Two spaces put the label and the value in separate cells, so the evidence has to join them
    // again.
    const PageWords page =
        wordsFromText(QStringLiteral("ACME GmbH\n\nRechnungsdatum:  15.03.2024\nSeite 1"));
    const std::optional<FoundDate> found = findDocumentDate(page);
    // QVERIFY leaves the test on failure, so the lines below never read an empty optional.
    QVERIFY(found);
    QCOMPARE(found->date, QDate(2024, 3, 15));
    QCOMPARE(found->evidence.label, QStringLiteral("Rechnungsdatum:"));
    // The expected box comes from the page's own word, which keeps the test independent of the
    // grid's measurements.
    const auto word = std::ranges::find_if(
        page.words, [](const ReadWord& w) { return w.text == QStringLiteral("15.03.2024"); });
    QCOMPARE(found->evidence.box, word->box);
    QCOMPARE(found->evidence.page, 0);

    // The proposals carry it.
    const ReadingProposals proposals = proposalsFrom(page);
    QCOMPARE(proposals.fechaEvidence.label, QStringLiteral("Rechnungsdatum:"));
    QCOMPARE(proposals.fechaEvidence.box, word->box);
}

void TestDateCountryFinding::valueBesideItsLabelInAnotherBlock()
{
    // The engine read the label and its value as two blocks on one row; the value read unsure
    // is no proposal.
    PageWords page;
    page.size = QSize(1700, 2200);
    // In word order the value follows "Tel.", and its block and line differ from those of "Date:".
    // Position alone pairs them: "Date:" spans y 702 to 730 and ends near x 680, the value spans
    // 700 to 730 and starts at 720. The wide gap after "Doc" keeps that word out of the label.
    page.words = {{.text = QStringLiteral("Doc"),
                   .box = QRect(60, 700, 60, 28),
                   .block = 0,
                   .line = 0,
                   .confidence = 95},
                  {.text = QStringLiteral("Date:"),
                   .box = QRect(600, 702, 80, 28),
                   .block = 0,
                   .line = 0,
                   .confidence = 95},
                  {.text = QStringLiteral("Tel."),
                   .box = QRect(60, 760, 50, 28),
                   .block = 0,
                   .line = 1,
                   .confidence = 95},
                  {.text = QStringLiteral("15/03/2024"),
                   .box = QRect(720, 700, 170, 30),
                   .block = 1,
                   .line = 2,
                   .confidence = 90}};
    std::optional<FoundDate> found = findDocumentDate(page);
    QVERIFY(found);
    QCOMPARE(found->date, QDate(2024, 3, 15));
    QCOMPARE(found->evidence.label, QStringLiteral("Date:"));
    // The confidence reported is the value's 90, not the label's 95.
    QCOMPARE(found->evidence.confidence, 90.0F);

    // Lowering the value alone is enough to drop the proposal, though its label is still read at
    // 95.
    page.words.back().confidence = 30;
    QVERIFY(!findDocumentDate(page));
}

void TestDateCountryFinding::country_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<OptInt>("pais");

    // The customer's address is not the issuer's.
    QTest::newRow("bill-to block")
        << QStringLiteral("Müller Maschinenbau GmbH\nHauptstraße 5, 10115 Berlin\nGermany\n\n"
                          "Bill To:\nDupont SARL\n12 rue de la Paix\n75002 Paris\nFrance")
        << OptInt(kGermany);
    // Letterhead and customer share the same lines, so "Nederland" must be tied to "Invoice to:"
    // by its column; following the lines would mix the two addresses.
    QTest::newRow("bill-to block beside the letterhead")
        << QStringLiteral("Northwind Traders                Invoice to:\n"
                          "1 Main Street                    Globex BV\n"
                          "Springfield, IL 62701, US        Amsterdam\n"
                          "                                 Nederland")
        << OptInt(kUnitedStates);
    QTest::newRow("only the customer's country")
        << QStringLiteral("INVOICE\n\nShip to:\nAcme Ltd\nLyon\nFrance") << OptInt();
    QTest::newRow("consignee") << QStringLiteral("Consignee: Lima, Peru") << OptInt();
    QTest::newRow("destination is not origin")
        << QStringLiteral("País de destino: Uruguay") << OptInt();
    // The issuer's evidence.
    QTest::newRow("ISO code closing the address")
        << QStringLiteral("Contoso Ltd.\n410 Terry Ave N, Seattle, WA 98109-5210, US")
        << OptInt(kUnitedStates);
    QTest::newRow("French name") << QStringLiteral("Brauerei AG\n80331 München\nAllemagne")
                                 << OptInt(kGermany);
    QTest::newRow("Dutch name") << QStringLiteral("Bakkerij de Vries\n1012 AB Amsterdam\nNederland")
                                << OptInt(kNetherlands);
    QTest::newRow("French name for the United States")
        << QStringLiteral("YourCompany\nSan Francisco, 94134\nÉtats-Unis") << OptInt(kUnitedStates);
    QTest::newRow("VAT number's prefix")
        << QStringLiteral("Rechnung\nUSt-IdNr.: DE123456789") << OptInt(kGermany);
    QTest::newRow("VAT number set apart")
        << QStringLiteral("Facture\nN° TVA  FR 12 345678901") << OptInt(kFrance);
    // The Dutch number stands under "Cliente:", so its prefix must not compete with España above.
    QTest::newRow("customer's VAT number")
        << QStringLiteral("Acme S.L.\nMadrid\nEspaña\n\nCliente:\nBeta BV\nBTW: NL123456789B01")
        << OptInt(kSpain);
    QTest::newRow("international telephone prefix")
        << QStringLiteral("Weingut Huber\nTel. +43 1 234 5678") << OptInt(kAustria);
    // The United States and Canada, among others, share +1, so the prefix names no single country.
    QTest::newRow("prefix several countries share")
        << QStringLiteral("Acme\nPhone +1 (650) 555-0111") << OptInt();
    QTest::newRow("customer's telephone")
        << QStringLiteral("INVOICE\n\nCustomer:\nAcme\nTel. +43 1 234 5678") << OptInt();
    QTest::newRow("company form of one country")
        << QStringLiteral("KEDAI RUNCIT ABC SDN BHD\nNO 12, JALAN MAWAR\nTOTAL RM 12.50")
        << OptInt(kMalaysia);
    QTest::newRow("main city beside its postal code")
        << QStringLiteral("KEDAI RUNCIT GIN\n53200, KUALA LUMPUR.") << OptInt(kMalaysia);
    // In lower case the word is the French for a meeting, though it is spelt like the territory.
    QTest::newRow("meeting table is no Réunion")
        << QStringLiteral("Grande table de réunion 21,00 4 500,00") << OptInt();
    // PM is also the ISO code of Saint Pierre and Miquelon.
    QTest::newRow("a time is no code")
        << QStringLiteral("Date: 12/03/2018 10:25:49 PM") << OptInt();
    // A tie gives no proposal; the first country on the page gets no preference.
    QTest::newRow("two countries, equal evidence")
        << QStringLiteral("Berlin\nGermany\n\nParis\nFrance") << OptInt();
    // Origin labels still come first.
    QTest::newRow("origin over the letterhead")
        << QStringLiteral("Exportadora S.A.\nMontevideo, Uruguay\n\nPaís de origen: Argentina")
        << OptInt(kArgentina);
}

void TestDateCountryFinding::country()
{
    QFETCH(QString, text);
    QFETCH(OptInt, pais);
    QCOMPARE(proposalsFrom(text).pais, pais);
}

void TestDateCountryFinding::countryEvidence()
{
    const PageWords page = wordsFromText(QStringLiteral("Rechnung\nUSt-IdNr.: DE123456789"));
    const std::optional<FoundCountry> found = findCountry(page);
    QVERIFY(found);
    QCOMPARE(found->codigo, kGermany);
    QCOMPARE(found->evidence.label, QStringLiteral("USt-IdNr.:"));
    // The box is that of the number, the last word on the page, while the label is reported as
    // text.
    QCOMPARE(found->evidence.box, page.words.back().box);
    QCOMPARE(proposalsFrom(page).paisEvidence.label, QStringLiteral("USt-IdNr.:"));
}

} // namespace tramidoc::test

// No application object is created, so code under test here cannot count on one.
QTEST_APPLESS_MAIN(tramidoc::test::TestDateCountryFinding)
#include "test_date_country_finding.moc"
