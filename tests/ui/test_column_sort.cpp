/*
 * Checks how a table's rows are ordered by one column and how header clicks choose that column and
 * its direction. sortsBefore compares two cell texts as numbers, dates or plain text, sortedOrder
 * turns a list of such texts into row indexes, and afterHeaderClick moves a SortState on by one
 * click. The slots ending in _data fill the tables from which QFETCH reads in the slot of the same
 * name.
 */
#include "ui/images/column_sort.h"
#include "ui/images/header_click_sort.h"

#include <QTest>

using namespace tramidoc::ui;

// Lets ColumnType travel in a QVariant, as the columns of a test table do; the macro has to stand
// outside any namespace, hence the full name.
Q_DECLARE_METATYPE(tramidoc::ui::ColumnType)

class TestColumnSort : public QObject {
    Q_OBJECT

private slots:
    void sortsBefore_data()
    {
        QTest::addColumn<ColumnType>("type");
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // Both answers are given for a pair: false and false means equal keys, and true with true
        // would be no order at all.
        QTest::addColumn<bool>("aFirst");
        QTest::addColumn<bool>("bFirst");
        const auto number = ColumnType::Number;
        const auto date = ColumnType::Date;
        const auto text = ColumnType::Text;
        QTest::newRow("number: 10 after 9") << number << "10"
                                            << "9" << false << true;
        QTest::newRow("number: thousands ignored") << number << "1,000"
                                                   << "999" << false << true;
        // Commas are dropped wherever they stand, so this reads as 1234.5 and ties with the plain
        // form.
        QTest::newRow("number: commas anywhere") << number << "1,2,34.5"
                                                 << "1234.5" << false << false;
        QTest::newRow("number: decimals") << number << "2.5"
                                          << "2.25" << false << true;
        QTest::newRow("number: negative") << number << "-5"
                                          << "3" << true << false;
        QTest::newRow("number: blank earliest") << number << ""
                                                << "0" << true << false;
        // A NaN taken as a number would compare false with -1 both ways and look equal to it; it
        // has to rank with the blanks.
        QTest::newRow("number: nan unreadable") << number << "nan"
                                                << "-1" << true << false;
        QTest::newRow("number: unreadables equal") << number << "abc"
                                                   << "" << false << false;
        QTest::newRow("date: across years") << date << "31/12/2023"
                                            << "01/01/2024" << true << false;
        // 2 January against 1 February: comparing the characters would put 01/02 first.
        QTest::newRow("date: not as text") << date << "02/01/2023"
                                           << "01/02/2023" << true << false;
        QTest::newRow("date: 29/02 of a leap year") << date << "29/02/2024"
                                                    << "28/02/2024" << false << true;
        // 2023 has no 29 February, so the text is unreadable and goes before even a date in 1900.
        QTest::newRow("date: 29/02 of a common year earliest") << date << "29/02/2023"
                                                               << "01/01/1900" << true << false;
        QTest::newRow("date: blank earliest") << date << ""
                                              << "01/01/1900" << true << false;
        QTest::newRow("date: unreadables equal") << date << "29/02/2023"
                                                 << "x" << false << false;
        QTest::newRow("date: same day") << date << "05/06/2024"
                                        << "05/06/2024" << false << false;
        QTest::newRow("text: 10 before 9") << text << "10"
                                           << "9" << true << false;
        QTest::newRow("text: ordinal case") << text << "a"
                                            << "B" << false << true;
        // Code units decide: U+00D1 is above Z at U+005A, where a Spanish collation would put it
        // after N.
        QTest::newRow("text: ordinal accent") << text << "\u00d1"
                                              << "Z" << false << true;
        QTest::newRow("text: blank first") << text << ""
                                           << "a" << true << false;
    }

    void sortsBefore()
    {
        QFETCH(ColumnType, type);
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, aFirst);
        QFETCH(bool, bFirst);
        // The qualified name is needed because the slot of the same name hides the function here.
        QCOMPARE(tramidoc::ui::sortsBefore(type, a, b), aFirst);
        QCOMPARE(tramidoc::ui::sortsBefore(type, b, a), bFirst);
    }

    // Equal keys keep their former order in both directions.
    void sortedOrderIsStable_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<std::vector<int>>("expected");
        QTest::newRow("ascending") << int(Qt::AscendingOrder) << std::vector<int>{3, 1, 4, 0, 2};
        // Not the ascending list reversed, which would be 2, 0, 4, 1, 3: the ties 0 and 2, then 1
        // and 4, stay in index order.
        QTest::newRow("descending") << int(Qt::DescendingOrder) << std::vector<int>{0, 2, 1, 4, 3};
    }

    void sortedOrderIsStable()
    {
        QFETCH(int, order);
        QFETCH(std::vector<int>, expected);
        const std::vector<QString> keys{QStringLiteral("2,000"), QStringLiteral("7"),
                                        QStringLiteral("2000"), QString(), QStringLiteral("7.0")};
        QCOMPARE(sortedOrder(ColumnType::Number, keys, static_cast<Qt::SortOrder>(order)),
                 expected);
    }

    void sortedOrderOfNothing()
    {
        QVERIFY(sortedOrder(ColumnType::Date, {}, Qt::AscendingOrder).empty());
        QCOMPARE(sortedOrder(ColumnType::Date, {QStringLiteral("x")}, Qt::DescendingOrder),
                 std::vector<int>{0});
    }

    void headerClickRule_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("order");
        QTest::newRow("first click") << QList<int>{0} << 0 << int(Qt::AscendingOrder);
        QTest::newRow("same again") << QList<int>{1, 1} << 1 << int(Qt::DescendingOrder);
        QTest::newRow("same thrice") << QList<int>{1, 1, 1} << 1 << int(Qt::AscendingOrder);
        QTest::newRow("another after descending")
            << QList<int>{1, 1, 2} << 2 << int(Qt::AscendingOrder);
        // The earlier click on column 1 is forgotten once column 2 is clicked; a remembered one
        // would give descending.
        QTest::newRow("back to the first") << QList<int>{1, 2, 1} << 1 << int(Qt::AscendingOrder);
    }

    void headerClickRule()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(int, column);
        QFETCH(int, order);
        // The first click on column 0 must give ascending, so the initial state must not pass for
        // column 0 already sorted ascending.
        SortState state;
        for (const int click : clicks) {
            state = afterHeaderClick(state, click);
        }
        QCOMPARE(state.column, column);
        QCOMPARE(int(state.order), order);
    }
};

QTEST_APPLESS_MAIN(TestColumnSort)
#include "test_column_sort.moc"
