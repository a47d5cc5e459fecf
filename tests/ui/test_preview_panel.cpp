// The preview of the folder tab: the first page of a stored document and the viewer's zoom,
// fit and scrolling.
#include "support/window_fixture.h"
#include "ui/images/image_viewer.h"
#include "ui/images/preview_panel.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace tramidoc;
using namespace tramidoc::ui;

namespace {

// Comparing two QImages also compares their formats, so both sides are brought to the same one
// before their pixels are matched.
QImage gray(const QImage& image)
{
    return image.convertToFormat(QImage::Format_Grayscale8);
}

void sendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    // A move names no button as its cause but still lists the held ones in `buttons`, as Qt does
    // for real input. A drag depends on that list.
    QMouseEvent event(type, pos, target->mapToGlobal(pos),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void sendWheel(QWidget* target, QPoint pos, int notches)
{
    // One notch is 120 units in Qt, so 3 notches send 360. A negative count turns the wheel the
    // other way.
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

} // namespace

class TestPreviewPanel : public QObject {
    Q_OBJECT

    test::WindowFixture catalogue_;
    // Built on the session's document, so cleanup() destroys it before the catalogue is closed.
    std::unique_ptr<PreviewPanel> panel_;

    [[nodiscard]] QString infoIdImagen() const
    {
        // Returned with its padding, since the alignment is part of what the cases check.
        return panel_->findChild<QLabel*>(QStringLiteral("infoIdImagen"))->text();
    }

    // A viewer on screen inside a window, so that resizing it takes effect at once.
    struct Shown {
        std::unique_ptr<QWidget> window;
        // Belongs to `window` as its child, so it is valid only while the Shown is kept. Null
        // means the window never came up.
        ImageViewer* viewer = nullptr;
    };

    // The page is set only after the window is exposed, so the fit is computed from the final
    // size. On a timeout the result is empty and the callers' QVERIFY(viewer) ends the case, which
    // cannot be done here because the function returns a value.
    static Shown shownViewer(const QImage& page)
    {
        Shown shown{std::make_unique<QWidget>(), nullptr};
        shown.window->resize(400, 400);
        shown.viewer = new ImageViewer(shown.window.get());
        shown.viewer->resize(220, 220);
        shown.window->show();
        if (!QTest::qWaitForWindowExposed(shown.window.get())) {
            return {};
        }
        shown.viewer->setPage(page);
        return shown;
    }

    static QImage largePage() { return test::monoPage({800, 600}, {100, 100, 200, 50}).image(); }

private slots:
    void initTestCase() { QVERIFY2(catalogue_.start(), qPrintable(catalogue_.error())); }

    void init()
    {
        QVERIFY(catalogue_.open());
        panel_ = std::make_unique<PreviewPanel>(catalogue_.session().document());
        panel_->resize(411, 500);
    }

    void cleanup()
    {
        panel_.reset();
        catalogue_.close();
    }

    // Only the first page of the stored document is decoded.
    void showsTheFirstPageAndTheId()
    {
        const TPaginaImagen first = test::monoPage({120, 90}, {0, 0, 30, 20});
        // A first document with another picture gives the one under test id 2, so showing the
        // wrong document fails on both the page and the id.
        catalogue_.addImage(QStringLiteral("A-1"), {test::monoPage({60, 40}, {5, 5, 10, 10})});
        const qint64 id = catalogue_.addImage(
            QStringLiteral("B-2"), {first, test::monoPage({300, 200}, {50, 50, 100, 100}),
                                    test::monoPage({300, 200}, {10, 10, 20, 20})});

        // The counter runs on for the whole program, so only the difference counts.
        const qint64 decodes = TPaginaImagen::decodeCount();
        panel_->muestro_imagen(static_cast<int>(id));

        // One decode although the document reports three pages: the other two are known but not
        // read.
        QCOMPARE(TPaginaImagen::decodeCount() - decodes, qint64{1});
        QCOMPARE(catalogue_.image().Paginas.count(), 3);
        QCOMPARE(gray(panel_->viewer()->page()), gray(first.image()));
        // The id is right-aligned in ten places, nine blanks before a single digit.
        QCOMPARE(infoIdImagen(), QStringLiteral("         2"));
        QVERIFY(panel_->viewer()->fitted());
        QCOMPARE(catalogue_.notes().messages().size(), size_t{0});
        QCOMPARE(panel_->objectName(), QStringLiteral("Panel5"));
    }

    // A screen reader reads the value itself, labelled by the caption before it.
    void screenReaderReadsTheId()
    {
        catalogue_.addImage(QStringLiteral("A-1"), {test::monoPage({60, 40}, {5, 5, 10, 10})});
        const qint64 id =
            catalogue_.addImage(QStringLiteral("B-2"), {test::monoPage({60, 40}, {5, 5, 9, 9})});
        panel_->muestro_imagen(static_cast<int>(id));

        QAccessibleInterface* value = QAccessible::queryAccessibleInterface(
            panel_->findChild<QLabel*>(QStringLiteral("infoIdImagen")));
        QVERIFY(value);
        QCOMPARE(value->text(QAccessible::Name).trimmed(), QStringLiteral("2"));
        // The description has no colon while the visible caption found through the label relation
        // has one; the two texts are set separately.
        QCOMPARE(value->text(QAccessible::Description), QStringLiteral("Id Imagen"));
        QStringList labels;
        for (const auto& [other, relation] : value->relations(QAccessible::Label)) {
            labels << other->text(QAccessible::Name);
        }
        QCOMPARE(labels, QStringList{QStringLiteral("Id Imagen:")});
    }

    void failureKeepsTheFormerPicture_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("no row") << QStringLiteral("row");
        QTest::newRow("image file gone") << QStringLiteral("gone");
        QTest::newRow("damaged image file") << QStringLiteral("damaged");
    }

    void failureKeepsTheFormerPicture()
    {
        QFETCH(QString, fault);
        // Both documents hold the same picture, so the id is what tells which of them is on show.
        const TPaginaImagen shown = test::monoPage({100, 80}, {10, 10, 20, 20});
        const qint64 good = catalogue_.addImage(QStringLiteral("A-1"), {shown});
        const qint64 bad = catalogue_.addImage(QStringLiteral("B-2"), {shown});
        panel_->muestro_imagen(static_cast<int>(good));
        QFile file(catalogue_.imageFile(bad));
        if (fault == QLatin1String("gone")) {
            QVERIFY(file.remove());
        } else if (fault == QLatin1String("damaged")) {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The length is given because the text contains a zero byte, at which a plain C string
            // would end. It is 4 + 7 = 11 bytes: a TIFF mark followed by nonsense, so the file
            // exists but cannot be decoded.
            file.write("II*\0garbage", 11);
            file.close();
        }

        // Only two documents are stored, so ten past the second id has no row.
        panel_->muestro_imagen(static_cast<int>(fault == QLatin1String("row") ? bad + 10 : bad));

        // Checked first because last() must not be called on an empty list. Other errors may come
        // before the panel's own, which is why only the last is compared.
        QVERIFY(!catalogue_.notes().errors().isEmpty());
        QCOMPARE(catalogue_.notes().errors().last(), QStringLiteral("No de pudo obtener imagen"));
        QCOMPARE(gray(panel_->viewer()->page()), gray(shown.image()));
        QCOMPARE(infoIdImagen(), QStringLiteral("         1"));
    }

    void wheelZoomsAroundTheCursorAndKeysFitAgain()
    {
        const Shown shown = shownViewer(largePage());
        ImageViewer* viewer = shown.viewer;
        QVERIFY(viewer);
        QWidget* port = viewer->viewport();
        const double fit = viewer->zoom();
        // An 800-pixel page in a viewer 220 wide fits at no more than 220 / 800 = 0.275.
        QVERIFY(fit < 0.3);

        const QPoint cursor(60, 150);
        const QPointF under = viewer->mapToScene(cursor);
        sendWheel(port, cursor, 3);
        // Each notch multiplies the zoom by 1.25, so three make it about 1.95 times the fitted
        // one.
        QCOMPARE(viewer->zoom(), fit * 1.25 * 1.25 * 1.25);
        QVERIFY(!viewer->fitted());
        // Scroll bars move in whole pixels, so the point under the cursor may drift slightly. The
        // limit is two screen pixels, converted to page units by the zoom.
        QVERIFY((viewer->mapToScene(cursor) - under).manhattanLength() < 2.0 / viewer->zoom());

        // Zoomed by hand, the page keeps its size when the view changes.
        viewer->resize(300, 260);
        QCOMPARE(viewer->zoom(), fit * 1.25 * 1.25 * 1.25);
        QTest::keyClick(viewer, Qt::Key_0);
        QVERIFY(viewer->fitted());
        // The viewer has grown from 220 by 220 to 300 by 260, so fitting again has to give a
        // larger zoom than before.
        QVERIFY(viewer->zoom() > fit);
        const double refit = viewer->zoom();
        QTest::keyClick(viewer, Qt::Key_Plus);
        QCOMPARE(viewer->zoom(), refit * 1.25);
        QTest::keyClick(viewer, Qt::Key_Minus);
        QCOMPARE(viewer->zoom(), refit);
    }

    void draggingScrollsThePage()
    {
        const Shown shown = shownViewer(largePage());
        ImageViewer* viewer = shown.viewer;
        QVERIFY(viewer);
        // The factor is the inverse of the current zoom and brings it to 1. One page pixel is then
        // one screen pixel, and the page is larger than the view, so there is room to scroll.
        viewer->zoomBy(1.0 / viewer->zoom(), viewer->viewport()->rect().center());
        QWidget* port = viewer->viewport();
        QScrollBar* across = viewer->horizontalScrollBar();
        QScrollBar* down = viewer->verticalScrollBar();
        across->setValue(200);
        down->setValue(100);

        sendMouse(port, QEvent::MouseButtonPress, {150, 150}, Qt::LeftButton);
        sendMouse(port, QEvent::MouseMove, {100, 120}, Qt::LeftButton);
        sendMouse(port, QEvent::MouseButtonRelease, {100, 120}, Qt::NoButton);

        // The page follows the hand: 50 pixels to the left adds 50 to 200, and 30 upwards adds 30
        // to 100.
        QCOMPARE(across->value(), 250);
        QCOMPARE(down->value(), 130);
    }

    void shrunkStrokesStayVisible()
    {
        // One-pixel lines that a quarter-size view would mostly drop if it sampled the page.
        QImage page(800, 600, QImage::Format_Grayscale8);
        page.fill(255);
        const int lines = 19;
        for (int n = 0; n < lines; ++n) {
            // The n % 4 shifts the lines against a step of four: 40, 81, 122, 163, then 200.
            // Sampling every fourth pixel could not hit them all. The last one lies at 40 + 720 +
            // 2 = 762, inside the page.
            const int x = 40 + n * 40 + n % 4;
            for (int y = 0; y < page.height(); ++y) {
                page.setPixel(x, y, 0);
            }
        }
        const Shown shown = shownViewer(normalizeRaster(page.convertToFormat(QImage::Format_Mono)));
        ImageViewer* viewer = shown.viewer;
        QVERIFY(viewer);
        QVERIFY(viewer->zoom() < 0.3);

        const QImage screen = gray(viewer->viewport()->grab().toImage());
        const QRect onScreen = viewer->mapFromScene(viewer->sceneRect()).boundingRect();
        // The lines run the full height, so a single row across the middle crosses every one.
        const int row = onScreen.center().y();
        int runs = 0;
        bool dark = false;
        // Starts and ends just inside the page, so that its edge is not counted as a line.
        for (int x = onScreen.left() + 1; x < onScreen.right(); ++x) {
            // A thin line averaged into a smaller picture turns light gray instead of black, so
            // anything clearly below white counts as dark.
            const bool now = qGray(screen.pixel(x, row)) < 240;
            // Counts each change from light to dark, so a line spread over two neighbouring pixels
            // still counts once.
            runs += now && !dark ? 1 : 0;
            dark = now;
        }
        QCOMPARE(runs, lines);
    }
};

QTEST_MAIN(TestPreviewPanel)
#include "test_preview_panel.moc"
