/*
 * Checks the lookups that tie labels to values on a page. right() and below() run groupsRightOf()
 * and linesBelow() on one fixed page from form(), naming label words by their index in it.
 * phrase() instead builds a page from text and looks for a label in it with findPhrase(). All
 * three flatten the result into one string, so a row compares which words were found, how they
 * were grouped and in what order.
 */
#include "reading/text_folding.h"
#include "reading/word_layout.h"

#include <QtTest>

using namespace tramidoc;

namespace tramidoc::test {

// The geometry labels and values are found by: the cells to a word's right, the column under
// it, and label phrases as the reading leaves them.
class TestWordLayout : public QObject {
    Q_OBJECT

private slots:
    void right_data();
    void right();
    void below_data();
    void below();
    void phrase_data();
    void phrase();
};

namespace {

// A word of height 30 at x with the given width, on the line at y.
ReadWord word(const QString& text, int x, int y, int width, int block = 0, int line = 0)
{
    // The fixed height of 30 makes the vertical gaps easy to work out: lines at y 300 and 345 are
    // 15 apart.
    return {.text = text, .box = QRect(x, y, width, 30), .block = block, .line = line};
}

// Texts of the groups, each joined by spaces, the groups by " | ".
QString texts(const PageWords& page, const std::vector<WordGroup>& groups)
{
    // No groups give an empty string, so a row that expects QString() asserts that nothing was
    // found.
    QStringList all;
    for (const WordGroup& group : groups) {
        all << groupText(page, group);
    }
    return all.join(QStringLiteral(" | "));
}

// The invoice header of a two-column form: labels left, values in a column beside, a table
// header with its values under it, and an address block further down.
PageWords form()
{
    PageWords page;
    page.size = QSize(1700, 2200);
    // The numbers at the line ends are the indexes the rows use in their WordGroup labels. A new
    // word belongs at the end, since inserting one earlier would silently point those labels at
    // other words.
    page.words = {
        word(QStringLiteral("Invoice"), 100, 100, 110, 0, 0),           // 0
        word(QStringLiteral("Number:"), 220, 100, 120, 0, 0),           // 1
        word(QStringLiteral("42183017"), 600, 100, 130, 1, 1),          // 2: the column beside
        word(QStringLiteral("Date:"), 1000, 100, 80, 2, 2),             // 3: another cell
        word(QStringLiteral("N°"), 100, 300, 40, 3, 3),                 // 4
        word(QStringLiteral("de"), 150, 300, 35, 3, 3),                 // 5
        word(QStringLiteral("facture"), 195, 300, 110, 3, 3),           // 6
        word(QStringLiteral("Échéance"), 700, 300, 130, 3, 3),          // 7
        word(QStringLiteral("INV/01/2015/074320"), 90, 345, 290, 4, 4), // 8: under the header
        word(QStringLiteral("31/01/2015"), 700, 345, 160, 4, 4),        // 9
        word(QStringLiteral("Rue"), 100, 700, 60, 5, 5),      // 10: far below, another block
        word(QStringLiteral("12"), 170, 700, 30, 5, 5),       // 11
        word(QStringLiteral("Total"), 100, 390, 80, 6, 6),    // 12: a line under the value
        word(QStringLiteral("HT"), 190, 390, 40, 6, 6),       // 13
        word(QStringLiteral("Remise"), 1000, 390, 100, 6, 6), // 14
    };
    return page;
}

} // namespace

void TestWordLayout::right_data()
{
    QTest::addColumn<WordGroup>("label");
    QTest::addColumn<QString>("groups");
    // Number: ends at x 340, the value runs from 600 to 730 and Date: starts at 1000. Both gaps
    // are wide, so two groups are expected, nearest first, even though each lies in another block
    // than the label.
    QTest::newRow("value in the column beside, then another cell")
        << WordGroup{0, 1} << QStringLiteral("42183017 | Date:");
    // Échéance has the same block and line numbers as the label. Only the gap from x 305 to 700
    // shows that it is a separate cell.
    QTest::newRow("header cells split at their gaps")
        << WordGroup{4, 5, 6} << QStringLiteral("Échéance");
    QTest::newRow("nothing right of the last cell") << WordGroup{3} << QString();
    QTest::newRow("words of one cell stay together")
        << WordGroup{12} << QStringLiteral("HT | Remise");
}

void TestWordLayout::right()
{
    QFETCH(WordGroup, label);
    QFETCH(QString, groups);
    const PageWords page = form();
    QCOMPARE(texts(page, groupsRightOf(page, label)), groups);
}

void TestWordLayout::below_data()
{
    QTest::addColumn<WordGroup>("label");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("found");
    // The value spans x 90 to 380 and sticks out on both sides of the label's 100 to 305. It still
    // belongs to that column, while the date at 700 does not.
    QTest::newRow("value wider than its header cell")
        << WordGroup{4, 5, 6} << 1 << QStringLiteral("INV/01/2015/074320");
    // Three lines are allowed but two come back. Total HT ends at y 420 and Rue starts at 700, a
    // gap that closes the column. Remise shares the line of Total HT but lies at x 1000, outside
    // the column, so it is left out.
    QTest::newRow("next lines of the column, not the far block")
        << WordGroup{4, 5, 6} << 3 << QStringLiteral("INV/01/2015/074320 | Total HT");
    QTest::newRow("another column's header") << WordGroup{7} << 1 << QStringLiteral("31/01/2015");
    QTest::newRow("nothing under a lone word far from the rest") << WordGroup{10} << 2 << QString();
}

void TestWordLayout::below()
{
    QFETCH(WordGroup, label);
    QFETCH(int, lines);
    QFETCH(QString, found);
    const PageWords page = form();
    QCOMPARE(texts(page, linesBelow(page, label, lines)), found);
}

void TestWordLayout::phrase_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QString>("found"); // each match's words, then "+" and the glued value
    QTest::newRow("exact") << QStringLiteral("Invoice Number: 77")
                           << QStringLiteral("INVOICE NUMBER") << QStringLiteral("Invoice Number:");
    QTest::newRow("one letter misread")
        << QStringLiteral("Invoiee Number: 77") << QStringLiteral("INVOICE NUMBER")
        << QStringLiteral("Invoiee Number:");
    // Each word has just one wrong letter, yet the phrase is refused. The tolerance is therefore
    // one letter for the whole phrase and not one per word.
    QTest::newRow("two letters misread")
        << QStringLiteral("Invoiee Numbar: 77") << QStringLiteral("INVOICE NUMBER") << QString();
    // Rof is one letter off REF, but in so short a word one letter can turn it into a different
    // word, so no misreading is allowed.
    QTest::newRow("short words exact only")
        << QStringLiteral("Rof No. 77") << QStringLiteral("REF NO.") << QString();
    QTest::newRow("degree sign lost")
        << QStringLiteral("Facture N 0003-47781") << QStringLiteral("FACTURE N°")
        << QStringLiteral("Facture N");
    QTest::newRow("ordinal sign as the reading gives it")
        << QStringLiteral("Nota Fiscal Nº 123") << QStringLiteral("NOTA FISCAL N°")
        << QStringLiteral("Nota Fiscal Nº");
    QTest::newRow("No. for N°") << QStringLiteral("Invoice No.: 12") << QStringLiteral("INVOICE N°")
                                << QStringLiteral("Invoice No.:");
    // The match shows the whole last word, because the value is part of it. The sign takes up two
    // characters, so the tail starts at offset 2 and reads 2015-12.
    QTest::newRow("value glued to the sign")
        << QStringLiteral("Facture N°2015-12") << QStringLiteral("FACTURE N°")
        << QStringLiteral("Facture N°2015-12+2015-12");
    QTest::newRow("value glued to a compound label")
        << QStringLiteral("Rechnungsnr.:4711") << QStringLiteral("RECHNUNGSNR.")
        << QStringLiteral("Rechnungsnr.:4711+4711");
    QTest::newRow("accents and case")
        << QStringLiteral("número de factura 1") << QStringLiteral("NUMERO DE FACTURA")
        << QStringLiteral("número de factura");
    QTest::newRow("not across lines")
        << QStringLiteral("Invoice\nNumber 12") << QStringLiteral("INVOICE NUMBER") << QString();
    QTest::newRow("every place") << QStringLiteral("No. 1\nNo. 2") << QStringLiteral("NO.")
                                 << QStringLiteral("No. | No.");
    // Nota starts with the letters of No, so a loose match would take it for the sign with a value
    // glued on.
    QTest::newRow("a word is no sign")
        << QStringLiteral("Nota 12") << QStringLiteral("N°") << QString();
}

void TestWordLayout::phrase()
{
    QFETCH(QString, text);
    QFETCH(QString, phrase);
    QFETCH(QString, found);
    const PageWords page = wordsFromText(text);
    QStringList all;
    for (const PhraseMatch& match : findPhrase(page, phrase)) {
        QString shown = groupText(page, match.words);
        // A negative tailFrom means that no value is glued to the label. Otherwise it is an offset
        // into the text of the last matched word, and the rest of that word is the value.
        if (match.tailFrom >= 0) {
            shown += QLatin1Char('+') + page.words.at(static_cast<std::size_t>(match.words.back()))
                                            .text.mid(match.tailFrom);
        }
        all << shown;
    }
    QCOMPARE(all.join(QStringLiteral(" | ")), found);
}

} // namespace tramidoc::test

// This is a second main beside the one of the proposals test, so the two sources have to be built
// as separate programs.
QTEST_APPLESS_MAIN(tramidoc::test::TestWordLayout)
#include "test_word_layout.moc"
