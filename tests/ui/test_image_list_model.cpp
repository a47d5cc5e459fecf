/*
 * Checks ImageListModel, the list of images behind a table view, against small fixed rows and a
 * large generated set. The cases load rows with setRows, sort either directly through the model or
 * by clicking a real header, then read the order back as row ids. Ids make good witnesses because
 * they stay with their row while its position changes. Each case builds its own model, so no order
 * or selection carries over from one to the next. The Folder and Search kinds are both covered,
 * since they treat dates and alignment differently.
 */
#include "common/formats.h"
#include "ui/images/column_sort.h"
#include "ui/images/header_click_sort.h"
#include "ui/images/image_list_model.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace tramidoc;
using namespace tramidoc::ui;

namespace {

// The values go in by position. The DNA number and the date stay text, just as the cells show
// them, so ordering them by value is left to the sort.
ImageListRow row(int id, const QString& numero, const QString& dna, const QString& fecha,
                 const QString& pais)
{
    return {id, numero, dna, fecha, pais};
}

// Chosen so that text order and value order disagree. As text "1,200" < "1000" < "95", as numbers
// 95 < 1000 < 1,200; as text "31/12/2023" comes last, as a date it precedes both days of 2024. Row
// 3 has neither value, which shows where blanks go. Changing a value here changes the id lists
// expected below.
std::vector<ImageListRow> fewRows()
{
    return {
        row(1, QStringLiteral("B-7"), QStringLiteral("1,200"), QStringLiteral("02/01/2024"),
            QStringLiteral("Chile")),
        row(2, QStringLiteral("A-10"), QStringLiteral("95"), QStringLiteral("31/12/2023"),
            QStringLiteral("Peru")),
        row(3, QStringLiteral("A-9"), QString(), QString(), QStringLiteral("Argentina")),
        row(4, QStringLiteral("C-1"), QStringLiteral("1000"), QStringLiteral("29/02/2024"),
            QStringLiteral("Bolivia")),
    };
}

// Reads through the model's own indexes rather than its stored rows, so the result is the order a
// view would show. An empty model gives an empty list.
QList<int> idsInOrder(const QAbstractItemModel& model)
{
    QList<int> ids;
    for (int r = 0; r < model.rowCount(); ++r) {
        ids.append(model.index(r, 0).data(ImageListModel::IdRole).toInt());
    }
    return ids;
}

// Aims at the middle of the section, away from the edges where a press would start a column
// resize: a section at 100 that is 100 wide is clicked at x = 150. The event goes to the viewport
// because that is the widget on which a header view receives its mouse input.
void clickHeader(QHeaderView* header, int section)
{
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

class TestImageListModel : public QObject {
    Q_OBJECT

private slots:
    void showsTheColumns()
    {
        ImageListModel model(ImageListModel::Kind::Folder);
        // The tester listens to the model's signals and checks its consistency on every change, so
        // a wrong reset or layout signal fails the case even where no line below looks for it.
        const QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(fewRows());
        QCOMPARE(model.columnCount(), 4);
        QStringList captions;
        for (int c = 0; c < model.columnCount(); ++c) {
            captions.append(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        }
        QCOMPARE(captions, (QStringList{QStringLiteral("Numero"), QStringLiteral("Nro DNA"),
                                        QStringLiteral("Fecha"), QStringLiteral("Pais")}));
        QCOMPARE(model.index(0, ImageListModel::NroDna).data().toString(), QStringLiteral("1,200"));
        QCOMPARE(model.index(3, ImageListModel::Pais).data().toString(), QStringLiteral("Bolivia"));
        // The id must be available from whichever column is asked, here Fecha, and not just from
        // the first.
        QCOMPARE(model.index(1, ImageListModel::Fecha).data(ImageListModel::IdRole).toInt(), 2);
        const auto alignment = model.index(0, ImageListModel::NroDna)
                                   .data(Qt::TextAlignmentRole)
                                   .value<Qt::Alignment>();
        QVERIFY(alignment & Qt::AlignRight);
        // A document nobody looked at says so, in its number's picture and to a screen reader.
        std::vector<ImageListRow> marked = fewRows();
        marked.at(1).porRevisar = true;
        model.setRows(marked);
        QVERIFY(model.index(1, ImageListModel::Numero).data(ImageListModel::ReviewRole).toBool());
        QVERIFY(!model.index(1, ImageListModel::Numero).data(Qt::DecorationRole).isNull());
        QVERIFY(model.index(0, ImageListModel::Numero).data(Qt::DecorationRole).isNull());
        QVERIFY(model.index(1, ImageListModel::Pais)
                    .data(Qt::AccessibleDescriptionRole)
                    .toString()
                    .startsWith(QStringLiteral("Por revisar")));
        // Emptying a list that has just been sorted must leave no rows behind.
        model.sort(ImageListModel::Fecha, Qt::DescendingOrder);
        model.setRows({});
        QCOMPARE(model.rowCount(), 0);
    }

    // Header clicks through a real view: the rule, the busy cursor while sorting, no arrow, and
    // the selection following its row.
    void headerClicksSort()
    {
        ImageListModel model(ImageListModel::Kind::Folder);
        const QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(fewRows());
        QTableView view;
        view.setModel(&model);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        QHeaderView* header = view.horizontalHeader();
        const auto* sorter = new HeaderClickSort(header);
        view.resize(600, 300);
        view.show();
        // The clicks are computed from the header's geometry, so the window has to be on screen
        // first.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.selectRow(1); // id 2

        QList<Qt::CursorShape> cursors;
        // This signal comes in the middle of a sort, the one moment when the busy cursor can be
        // observed; after the click it is already gone. An arrow is recorded when no override is
        // set, so a missing busy cursor shows up in the comparison below.
        connect(&model, &QAbstractItemModel::layoutAboutToBeChanged, this, [&cursors] {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            cursors.append(cursor ? cursor->shape() : Qt::ArrowCursor);
        });

        clickHeader(header, ImageListModel::NroDna);
        // Blank first, then 95, 1000 and 1,200: the separator does not affect the value.
        QCOMPARE(idsInOrder(model), (QList<int>{3, 2, 4, 1}));
        clickHeader(header, ImageListModel::NroDna);
        QCOMPARE(idsInOrder(model), (QList<int>{1, 4, 2, 3}));
        // A different column starts ascending again, although the previous one was left
        // descending.
        clickHeader(header, ImageListModel::Fecha);
        QCOMPARE(idsInOrder(model), (QList<int>{3, 2, 1, 4}));
        QCOMPARE(sorter->state().column, int(ImageListModel::Fecha));
        QCOMPARE(sorter->state().order, Qt::AscendingOrder);
        clickHeader(header, ImageListModel::Numero);
        // Numero is compared as text, so "A-10" (id 2) comes before "A-9" (id 3).
        QCOMPARE(idsInOrder(model), (QList<int>{2, 3, 1, 4}));

        // Four entries mean exactly one layout change per click, each under the wait cursor.
        QCOMPARE(cursors, QList<Qt::CursorShape>(4, Qt::WaitCursor));
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(!header->isSortIndicatorShown());
        // Id 2 was selected at row 1 and moved through rows 1, 2, 1 and 0 in the four sorts. A
        // selection tied to the position would now name id 3.
        const QModelIndexList selected = view.selectionModel()->selectedRows();
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().data(ImageListModel::IdRole).toInt(), 2);
    }

    // In the Search kind the day's digits decide: blank, "02/01/2024", "29/02/2024", "31/12/2023",
    // giving 3, 1, 4, 2 where Folder gives 3, 2, 1, 4. Its DNA column also sets no alignment.
    void searchListSortsFechaAsText()
    {
        ImageListModel model(ImageListModel::Kind::Search);
        model.setRows(fewRows());
        model.sort(ImageListModel::Fecha, Qt::AscendingOrder);
        QCOMPARE(idsInOrder(model), (QList<int>{3, 1, 4, 2}));
        QVERIFY(!model.index(0, ImageListModel::NroDna).data(Qt::TextAlignmentRole).isValid());
    }

    // A drag carries each dragged row's id once, in list order, however its cells were picked;
    // only a move is offered, as the tree files and unfiles.
    void dragCarriesTheRowIds()
    {
        ImageListModel model(ImageListModel::Kind::Folder);
        model.setRows(fewRows());
        // Two cells from each of two rows, with the lower row first, so both the repeats and the
        // picking order have to disappear: rows 3, 1, 3, 1 become "2,4".
        const QModelIndexList cells{model.index(3, ImageListModel::Pais), model.index(1, 0),
                                    model.index(3, 0), model.index(1, ImageListModel::Fecha)};
        const std::unique_ptr<QMimeData> mime(model.mimeData(cells));
        QCOMPARE(mime->formats(), QStringList{QString(ImageListModel::MimeType)});
        QCOMPARE(mime->data(QString(ImageListModel::MimeType)), QByteArray("2,4"));
        QVERIFY(model.index(0, 0).flags() & Qt::ItemIsDragEnabled);
        QCOMPARE(model.supportedDragActions(), Qt::DropActions(Qt::MoveAction));
    }

    // A large list sorts into order by every column, both ways, keeping every row once and
    // equal keys in their former order.
    void sortsManyRows()
    {
        constexpr int count = 100'000;
        std::vector<ImageListRow> rows;
        rows.reserve(count);
        quint32 seed = 12345;
        // A fixed seed keeps runs repeatable, and the unsigned product simply wraps. The shift
        // drops the low bits, which repeat in short cycles in this kind of generator; the 24 bits
        // left still cover the largest range asked for, 5'000'000.
        const auto next = [&seed](quint32 range) {
            seed = seed * 1664525U + 1013904223U;
            return (seed >> 8) % range;
        };
        for (int id = 0; id < count; ++id) {
            const QDate day = QDate(2000, 1, 1).addDays(next(9000));
            // 100,000 rows share at most 50,000 numbers and 200 countries, so equal keys are
            // certain. About one row in 20 has no DNA number, and about one in 50 carries
            // 29/02/2023, a day that does not exist, to put unreadable dates through the sort.
            rows.push_back(row(id, QStringLiteral("N%1").arg(next(50'000)),
                               next(20) == 0 ? QString()
                                             : formats::number(static_cast<double>(next(5'000'000)),
                                                               0, next(2) == 0),
                               next(50) == 0 ? QStringLiteral("29/02/2023")
                                             : day.toString(QStringLiteral("dd/MM/yyyy")),
                               QStringLiteral("Pais %1").arg(next(200))));
        }
        ImageListModel model(ImageListModel::Kind::Folder);
        for (int column = 0; column < ImageListModel::ColumnCount; ++column) {
            for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
                model.setRows(rows); // in id order again, so that stability shows
                model.sort(column, order);
                const std::vector<ImageListRow>& sorted = model.rows();
                QCOMPARE(sorted.size(), size_t(count));
                // Ids run from 0 to count - 1 and serve as indexes here. With the size already
                // checked, a lost row or a duplicated one leaves some entry false.
                std::vector<bool> seen(count);
                const ColumnType type = model.columnType(column);
                for (size_t i = 0; i < sorted.size(); ++i) {
                    seen[static_cast<size_t>(sorted[i].id)] = true;
                    if (i == 0) {
                        continue;
                    }
                    const QString before = model.index(int(i) - 1, column).data().toString();
                    const QString here = model.index(int(i), column).data().toString();
                    // Only a strict reversal counts as wrong, so neighbours with equal keys pass
                    // in both directions.
                    const bool inverted = order == Qt::AscendingOrder
                                              ? sortsBefore(type, here, before)
                                              : sortsBefore(type, before, here);
                    if (inverted) {
                        QFAIL(qPrintable(QStringLiteral("column %1: %2 then %3 at %4")
                                             .arg(column)
                                             .arg(before, here)
                                             .arg(i)));
                    }
                    // Keys are equal when neither sorts before the other, which can hold for
                    // different texts. Their ids must rise in descending order too, so a
                    // descending sort is not just the ascending result reversed.
                    const bool equal =
                        !sortsBefore(type, here, before) && !sortsBefore(type, before, here);
                    if (equal) {
                        QVERIFY(sorted[i - 1].id < sorted[i].id);
                    }
                }
                QVERIFY(std::all_of(seen.begin(), seen.end(), [](bool s) { return s; }));
            }
        }
    }
};

// Supplies the application object that the table view needs and runs the private slots as test
// cases.
QTEST_MAIN(TestImageListModel)
#include "test_image_list_model.moc"
