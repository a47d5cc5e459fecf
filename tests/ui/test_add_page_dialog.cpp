// The add-page dialog on the real document record: files made here, SANE's test scanner, the
// file dialog and the messages answered beforehand.
#include "common/settings_store.h"
#include "raster/tiff_codec.h"
#include "support/sane_test_scanner.h"
#include "support/window_fixture.h"
#include "ui/editor/add_page_dialog.h"
#include "ui/images/image_viewer.h"
#include "window_controls.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace tramidoc;
using namespace tramidoc::ui;

namespace {

// The section and key where the dialog keeps the filter last used in the open dialog. init()
// writes " 3" there, and the cases read it back to see whether a pick was remembered.
const QString kConfiguracion = QStringLiteral("CONFIGURACION");
const QString kIndiceAbrir = QStringLiteral("INDICE_ABRIR");

// Writes the file a row names: "tres.tif" of three pages, "foto.jpg", or bytes no reader takes.
QString fixture(const QString& name)
{
    // Fixed names in the temporary folder: a later call with the same name overwrites the file, so
    // rows and cases need not clean up after each other.
    const QString path = QDir::temp().filePath(name);
    if (name == QLatin1String("tres.tif")) {
        TPaginasImagen pages;
        for (int i = 1; i <= 3; ++i) {
            // The rectangle grows 10, 20, 30 with the page, so the pages differ and a preview of
            // the wrong one does not compare equal to the first.
            pages.add(test::monoPage(QSize(120, 160), QRect(0, 0, 10 * i, 10 * i)));
        }
        QFile file(path);
        // A failed open or write gives back an empty path. QFile closes on leaving this block, so
        // the bytes are on disk before the caller gets the name.
        if (!file.open(QIODevice::WriteOnly) || file.write(tiff::writeGroup4(pages)) < 0) {
            return {};
        }
    } else if (name == QLatin1String("foto.jpg")) {
        // The 90 by 70 size is what theLastSourceWins() recognises this picture by, so change both
        // together.
        QImage color(90, 70, QImage::Format_RGB32);
        color.fill(Qt::darkBlue);
        color.save(path, "JPEG");
    } else {
        QFile file(path);
        // Any other name gets these bytes whatever its ending: "roto.tif" looks like a TIFF by
        // name and fails on its content.
        if (!file.open(QIODevice::WriteOnly) || file.write("not a picture") < 0) {
            return {};
        }
    }
    return path;
}

} // namespace

// Each case prepares its answers first (chooser, settings, scanner faults, a cancel), then presses
// a button by its caption. The capture has ended by the time the click returns, so the container,
// the preview, the messages and the remembered filter can be compared on the next lines.
class TestAddPageDialog : public QObject {
    Q_OBJECT

    test::WindowFixture catalogue_{{.testScanner = true}};
    // Made anew by init() on the document of the open session, and so destroyed before that
    // session is closed.
    std::unique_ptr<TfrmAgregarPagina> dialog_;

    // The pages the dialog has brought in, kept apart from Paginas, the document's own. It is a
    // live reference: a case sees the effect of a click without fetching anything again.
    [[nodiscard]] TPaginasImagen& container() const { return catalogue_.image().MultiImage; }
    [[nodiscard]] const QImage& preview() const
    {
        // Found by object name, so the viewer must stay named "imagen". A null image means that
        // nothing is previewed.
        return dialog_->findChild<ImageViewer*>(QStringLiteral("imagen"))->page();
    }
    void click(const QString& caption) const
    {
        // Matches the accessible name, which has no "&" shortcut mark; captionsAndNames() checks
        // that the name is the button's text without it.
        for (QPushButton* button : dialog_->findChildren<QPushButton*>()) {
            if (button->accessibleName() == caption) {
                button->click();
                return;
            }
        }
        // QFAIL records the failure and returns from this helper, not from the case that called
        // it, so the lines after the click still run.
        QFAIL(qPrintable(caption));
    }
    void pickFile() const { click(QStringLiteral("Agregar imagen desde archivo")); }
    void scan() const { click(QStringLiteral("Agregar imagen desde scanner")); }

private slots:
    void initTestCase() { QVERIFY2(catalogue_.start(), qPrintable(catalogue_.error())); }

    void init()
    {
        QVERIFY(catalogue_.open());
        salvo_ini({}, QStringLiteral("CONFIG"), QStringLiteral("ESCANER"),
                  QStringLiteral("test:0"));
        // 3 is a filter that no row of fromFile_data() picks, so finding " 3" afterwards means the
        // pick was not stored. The leading blank is part of the stored form.
        salvo_ini({}, kConfiguracion, kIndiceAbrir, QStringLiteral(" 3"));
        // What an earlier dialog left behind is not offered again.
        container().add(test::monoPage(QSize(10, 10), QRect(0, 0, 5, 5)));
        // One page of the document's own: the cases expect this count to remain 1, since bringing
        // pages in must not touch Paginas.
        catalogue_.image().Paginas.add(test::monoPage(QSize(40, 40), QRect(0, 0, 5, 5)));
        // Built after the leftover page is in the container, because the check below is that
        // constructing the dialog empties it.
        dialog_ = std::make_unique<TfrmAgregarPagina>(catalogue_.session().document());
        QVERIFY(container().empty());
    }

    void cleanup()
    {
        // The dialog works on the session's document, so it goes before the catalogue closes.
        dialog_.reset();
        catalogue_.close();
    }

    void captionsAndNames()
    {
        QCOMPARE(dialog_->objectName(), QStringLiteral("frmAgregarPagina"));
        QCOMPARE(dialog_->windowTitle(), QStringLiteral("Agregar página a la imágen"));
        QStringList captions;
        for (const QPushButton* button : dialog_->findChildren<QPushButton*>()) {
            QCOMPARE(button->accessibleName(), button->text().remove(QLatin1Char('&')));
            captions << button->accessibleName();
        }
        // findChildren() follows the object tree; sorting keeps the comparison free of the order
        // in which the buttons were made.
        captions.sort();
        QCOMPARE(captions, (QStringList{QStringLiteral("Aceptar"),
                                        QStringLiteral("Agregar imagen desde archivo"),
                                        QStringLiteral("Agregar imagen desde scanner"),
                                        QStringLiteral("Cancelar")}));
    }

    // The file's pages come in as they are, the first one previewed; the filter is remembered
    // only for a file that was read.
    void fromFile_data()
    {
        QTest::addColumn<QString>("file"); // empty: the open dialog is cancelled
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("indice");
        QTest::addColumn<bool>("refused");
        QTest::newRow("three-page TIFF") << "tres.tif" << 1 << 3 << " 1" << false;
        QTest::newRow("JPEG, gray rule not applied here") << "foto.jpg" << 2 << 1 << " 2" << false;
        // Filter 1 is picked here too, but the stored index must stay " 3" because the file could
        // not be read.
        QTest::newRow("unreadable") << "roto.tif" << 1 << 0 << " 3" << true;
        QTest::newRow("cancelled") << "" << 1 << 0 << " 3" << false;
    }

    void fromFile()
    {
        QFETCH(QString, file);
        QFETCH(int, filter);
        QFETCH(int, pages);
        QFETCH(QString, indice);
        QFETCH(bool, refused);
        const QString path = file.isEmpty() ? QString() : fixture(file);
        // A cancelled dialog is answered with no value at all, not with an empty path. The answer
        // has to be in place before pickFile(), which asks for it during the click.
        catalogue_.chooser().answer(file.isEmpty() ? std::nullopt : std::optional<QString>(path),
                                    filter);
        pickFile();
        QCOMPARE(catalogue_.chooser().requests().size(), std::size_t{1});
        // The 3 comes from the " 3" that init() stored, so the blank must not get in the way of
        // reading the number.
        QCOMPARE(catalogue_.chooser().requests().front().filterIndex, 3);
        QCOMPARE(catalogue_.chooser().requests().front().filters.size(), 5);
        QCOMPARE(container().count(), pages);
        QCOMPARE(preview().isNull(), pages == 0);
        if (pages > 0) {
            QCOMPARE(preview(), container().get_item(0).image());
        }
        QCOMPARE(leo_ini({}, kConfiguracion, kIndiceAbrir), indice);
        const QStringList errors = catalogue_.notes().errors();
        // Compared before front() is used below: a mismatch returns from the case, so the list is
        // known to hold one message there.
        QCOMPARE(errors.size(), refused ? 1 : 0);
        if (refused) {
            // Compares the beginning up to the closing quote; whatever reason follows the path is
            // left open.
            QVERIFY2(errors.front().startsWith(QStringLiteral("No se pudo abrir archivo \"") +
                                               path + QLatin1Char('"')),
                     qPrintable(errors.front()));
        }
        // The document's own pages wait for the editor.
        QCOMPARE(catalogue_.image().Paginas.count(), 1);
    }

    void fromScannerNeedsOneChosen()
    {
        // Emptied after init() has built the dialog, so the case also shows that the scanner is
        // read from the settings at the click and not at construction.
        salvo_ini({}, QStringLiteral("CONFIG"), QStringLiteral("ESCANER"), QString());
        scan();
        QCOMPARE(catalogue_.notes().errors(),
                 QStringList{QStringLiteral("Debe indicar Escaner en la configuracion")});
        QVERIFY(container().empty());
    }

    // Each source replaces what the other brought.
    void theLastSourceWins()
    {
        catalogue_.chooser().answer(fixture(QStringLiteral("tres.tif")), 1);
        pickFile();
        QCOMPARE(container().count(), 3);
        scan();
        // How many pages SANE's test scanner sends is not fixed here; one is enough to compare.
        QVERIFY(container().count() >= 1);
        QVERIFY(container().get_item(0).image().width() > 1000); // an A4 page, not the TIFF's
        QCOMPARE(preview(), container().get_item(0).image());
        catalogue_.chooser().answer(fixture(QStringLiteral("foto.jpg")), 2);
        pickFile();
        // One page, not the scanned ones plus one: the new source empties the container before it
        // adds.
        QCOMPARE(container().count(), 1);
        QCOMPARE(container().get_item(0).image().size(), QSize(90, 70));
        QCOMPARE(catalogue_.notes().errors(), QStringList());
    }

    // "Cancelar" on the progress stops the capture: nothing brought, nothing said, the document
    // untouched.
    void cancelledCapture_data()
    {
        QTest::addColumn<bool>("fromScanner");
        QTest::newRow("file") << false;
        QTest::newRow("scanner") << true;
    }

    void cancelledCapture()
    {
        QFETCH(bool, fromScanner);
        catalogue_.chooser().answer(fixture(QStringLiteral("tres.tif")), 1);
        // Armed before the click, because the click does not return until the capture is over.
        test::cancelTheNextProgress(*this);
        fromScanner ? scan() : pickFile();
        QVERIFY(container().empty());
        QVERIFY(preview().isNull());
        QCOMPARE(catalogue_.notes().errors(), QStringList());
        QCOMPARE(catalogue_.image().Paginas.count(), 1);
        // Filter 1 was picked in the file row, yet a cancelled reading must not store it.
        QCOMPARE(leo_ini({}, kConfiguracion, kIndiceAbrir), QStringLiteral(" 3"));
    }

    // A scanner that hangs, crashes or jams: the person cancels or is told why, and the dialog
    // and the document stay as they were.
    void faultyScanner_data()
    {
        QTest::addColumn<QByteArray>("faults");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QStringList>("errors");
        const QString prefix = QStringLiteral("No se pudo escanear con \"tramitest:0\": ");
        QTest::newRow("cancelled while it hangs inside a page")
            << QByteArray("hang-read 2\n") << true << QStringList();
        QTest::newRow("cancelled while it hangs before the first frame")
            << QByteArray("hang-start 1\n") << true << QStringList();
        // The same fault as the first row, but nobody cancels, so the time limit ends the scan.
        // The "2 segundos" of the text is the value faultyScanner() stores; the two must change
        // together.
        QTest::newRow("silent")
            << QByteArray("hang-read 2\n") << false
            << QStringList{prefix + QStringLiteral("el escáner no envió datos en 2 segundos")};
        QTest::newRow("crashed")
            << QByteArray("crash-start 3\n") << false
            << QStringList{prefix +
                           QStringLiteral("el programa del escáner terminó de forma inesperada")};
        QTest::newRow("jammed") << QByteArray("jam 3\n") << false
                                << QStringList{prefix +
                                               QStringLiteral("papel atascado en el alimentador")};
    }

    void faultyScanner()
    {
        QFETCH(QByteArray, faults);
        QFETCH(bool, cancel);
        QFETCH(QStringList, errors);
        test::useFaultyScanner(faults);
        // A failed check returns early, so the guard puts SANE's test scanner back on any way out.
        // Without it the next cases would ask the faulty one for "test:0".
        const auto sane = qScopeGuard([] { test::useSaneTestScanner(); });
        salvo_ini({}, QStringLiteral("CONFIG"), QStringLiteral("ESCANER"),
                  QStringLiteral("tramitest:0"));
        // Only the silent scanner waits for the limit.
        const bool silent = !cancel && faults.startsWith("hang");
        // The cancelled rows hang as well. With a limit of 2 seconds the error could come before
        // the cancel, so they get an empty value.
        salvo_ini({}, QStringLiteral("ESCANER"), QStringLiteral("SEGUNDOS_SIN_DATOS"),
                  silent ? QStringLiteral("2") : QString());
        // Taken before the scan, to compare the number of pages and the first picture afterwards.
        const TPaginasImagen before = catalogue_.image().Paginas;
        if (cancel) {
            test::cancelTheNextProgress(*this);
        }
        scan();
        QVERIFY(container().empty());
        QVERIFY(preview().isNull());
        QCOMPARE(catalogue_.notes().errors(), errors);
        QCOMPARE(catalogue_.image().Paginas.count(), before.count());
        QCOMPARE(catalogue_.image().Paginas.get_item(0).image(), before.get_item(0).image());
    }

    // While the scanner sends, its box names the page coming in and shows its title whole;
    // Escape stops the scan as "Cancelar" does.
    void scanProgressNamesThePage()
    {
        test::useFaultyScanner("hang-read 2\n");
        const auto sane = qScopeGuard([] { test::useSaneTestScanner(); });
        salvo_ini({}, QStringLiteral("CONFIG"), QStringLiteral("ESCANER"),
                  QStringLiteral("tramitest:0"));
        // Shown in this case alone, where the progress box has to become the focus window before
        // the key is sent.
        dialog_->show();
        QString label;
        QString title;
        int width = 0;
        int titleWidth = 0;
        // Counts the polls that find a box without "Página 2". At 10 ms each, the 1000th goes
        // ahead after about 10 seconds: the scan is stopped and the label comparison fails,
        // instead of the case waiting for ever.
        int ticks = 0;
        QTimer poll;
        // Runs in the event loop that turns while scan() waits. The timer is declared after the
        // variables written here, so it is destroyed before them.
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            // The scanner hangs inside page 2 until the scan is stopped.
            if (box == nullptr ||
                (!box->labelText().contains(QStringLiteral("Página 2")) && ++ticks < 1000)) {
                return;
            }
            // Stopped first, because the wait for the focus below runs the event loop and would
            // enter this function again.
            poll.stop();
            // Copied out while the box exists and compared after scan() has returned, where a
            // failed check ends the case and not just this function.
            label = box->labelText();
            title = box->windowTitle();
            width = box->width();
            QFont bold = box->font();
            bold.setBold(true);
            // Room for the title in bold plus three title-bar heights. A title of 220 pixels with
            // a bar of 24 needs 220 + 72 = 292.
            titleWidth = QFontMetrics(bold).horizontalAdvance(title) +
                         3 * box->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, box);
            QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), box->windowHandle(), 5000);
            QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        });
        poll.start(10);
        scan();
        QCOMPARE(label, QStringLiteral("Escaneando con tramitest:0\nPágina 2"));
        QCOMPARE(title, QStringLiteral("Agregar página a la imágen"));
        QVERIFY2(width >= titleWidth,
                 qPrintable(QStringLiteral("%1 < %2").arg(width).arg(titleWidth)));
        QVERIFY(container().empty());
        QCOMPARE(catalogue_.notes().errors(), QStringList());
    }

    void acceptNeedsAnImage()
    {
        click(QStringLiteral("Aceptar"));
        QCOMPARE(catalogue_.notes().errors(),
                 QStringList{QStringLiteral("No se ha agregado Imagen")});
        // Rejected is also the result a QDialog starts with, so this says that "Aceptar" did not
        // accept it.
        QCOMPARE(dialog_->result(), static_cast<int>(QDialog::Rejected));
        catalogue_.chooser().answer(fixture(QStringLiteral("foto.jpg")), 2);
        pickFile();
        click(QStringLiteral("Aceptar"));
        QCOMPARE(dialog_->result(), static_cast<int>(QDialog::Accepted));
        // Still the one message of the first attempt: the second "Aceptar" added none.
        QCOMPARE(catalogue_.notes().errors().size(), 1);
    }
};

QTEST_MAIN(TestAddPageDialog)
#include "test_add_page_dialog.moc"
