// The submission dialog and its command against the loopback RADE service (HTTPS, its own CA)
// and relay, which verify every signature; the batch runs on its own thread while the test's
// event loop plays the window's part.
#include "common/settings_store.h"
#include "customs/declarants.h"
#include "customs/submission_batch.h"
#include "customs_fixture.h"
#include "document/document_record.h"
#include "support/window_fixture.h"
#include "ui/configuration/config_dialog.h"
#include "ui/configuration/configuration_command.h"
#include "ui/images/image_viewer.h"
#include "ui/submission/submission_command.h"
#include "ui/submission/submission_dialog.h"
#include "ui/submission/submission_list_model.h"
#include "window_controls.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <memory>

using namespace tramidoc;
using namespace tramidoc::ui;
using tramidoc::test::control;

namespace {

// Sends documents through the submission dialog to services running on this machine and checks the
// outcome in three places: what the window shows, what the services logged and what the catalogue
// stored. A case adds pending images, opens the dialog for a channel, ticks rows and starts the
// batch, then waits in an event loop, since the batch's results reach the window through that
// loop. Questions are answered by a recording notifier whose answers must be queued before the
// click that raises them. The services live for the whole run, while the catalogue, the declarants
// and the logs are renewed for each case.
const QString kSignerName = QStringLiteral("DECLARANTE PRUEBA");
// Given to a declarant as the name of its certificate; the batch cases expect loading it to fail.
const QString kMissingCertificate = QStringLiteral("CERT AUSENTE");
// Put on an image as its declarant's id where a case needs a document whose declarant cannot be
// loaded.
const int kGoneDeclarant = 77;
const QString kNothingTicked = QStringLiteral("No se han seleccionado Imagenes a Enviar");

// Lets the window's event loop run until the dialog's batch is over.
void waitForBatch(const ui::Tenvio_imagenes& dialog)
{
    // When nothing is being sent there is no batchFinished to come, and the loop below would never
    // end. This covers a batch that was refused at the start, so the cases can call this after any
    // press of "Enviar".
    if (!dialog.sending()) {
        return;
    }
    QEventLoop loop;
    // Connected before the loop runs. Nothing is dispatched on this thread between the check above
    // and exec(), so an end delivered through the event loop cannot slip by unseen.
    QObject::connect(&dialog, &ui::Tenvio_imagenes::batchFinished, &loop, &QEventLoop::quit);
    loop.exec();
}

void tick(const ui::Tenvio_imagenes& dialog, int row)
{
    SubmissionListModel& model = dialog.rows();
    // Goes through the model's check state, on the column that carries the box, which is the same
    // path a click in the list takes.
    QVERIFY(model.setData(model.index(row, SubmissionListModel::TipoDocumento), Qt::Checked,
                          Qt::CheckStateRole));
}

// One text per row in list order, with an empty one for a row that has no status yet.
QStringList statuses(const ui::Tenvio_imagenes& dialog)
{
    QStringList texts;
    const SubmissionListModel& model = dialog.rows();
    for (int row = 0; row < model.rowCount(); ++row) {
        texts << model.index(row, SubmissionListModel::Status).data().toString();
    }
    return texts;
}

} // namespace

// The fixture gives each case its own catalogue and the peers play the customs services. Some
// cases hold the dialog directly through openDialog(); others run it through SubmissionCommand
// with a runner in place of its modal run, to check what happens around the dialog.
class TestSubmissionDialog : public QObject {
    Q_OBJECT

    test::WindowFixture catalogue_;
    // Started once and kept running. Their logs would add up over the cases, so init() removes
    // them.
    test::CustomsPeers peers_;
    test::RecordingNotifier* notifier_ = nullptr; // the fixture's, made anew for each case
    // Ids of two declarants that init() adds: this one names the certificate the peers were
    // started with, the other names kMissingCertificate.
    int signed_ = 0;
    int unsigned_ = 0;

    [[nodiscard]] ProgramSession& session() const { return catalogue_.session(); }

    // A pending image of two pages whose first page is `first` wide.
    qint64 addImage(const QString& number, int declarant, int type = 1, int first = 300)
    {
        // The session has a single current record, so it is reset before use; values or pages of
        // the image saved just before would otherwise carry over.
        TImagen& record = catalogue_.image();
        record.inicializo();
        record.numero = number;
        record.tipo = type;
        record.pais = 858;
        record.fecha = QDate(2026, 12, 1);
        record.declarante = declarant;
        // The first page's width tells images apart in the preview. The second page is always 200
        // wide, so showing it by mistake would be noticed.
        record.Paginas.add(test::monoPage(QSize(first, 200), QRect(10, 10, 40, 40)));
        record.Paginas.add(test::monoPage(QSize(200, 200), QRect(0, 0, 20, 20)));
        record.salvar();
        // Read after salvar(), when the record is in the catalogue.
        return record.id;
    }

    // Asks the table itself and not the session's record, so it shows what was really stored. It
    // is empty for an image that was not accepted.
    [[nodiscard]] QString dnaNumber(qint64 id) const
    {
        return catalogue_.scalar(
            QStringLiteral("select numero_img from SCAN0002 where id=%1").arg(id));
    }

    std::unique_ptr<ui::Tenvio_imagenes> openDialog(int channel)
    {
        // Set before the dialog is made, because its caption and its type names depend on the
        // channel.
        session().catalogue().configuration.rade = channel;
        auto dialog = std::make_unique<ui::Tenvio_imagenes>(
            session().document(), session().references(), session().customs());
        dialog->cargo_form();
        // open() returns at once, unlike exec(), so the case keeps control while the dialog is up.
        dialog->open();
        return dialog;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(catalogue_.start(), qPrintable(catalogue_.error()));
        // The peers are started inside the fixture's environment, so the fixture has to be started
        // before them.
        QVERIFY2(peers_.start(catalogue_.environment(), kSignerName), qPrintable(peers_.failure()));
        // "Configuracion" stores the FTP password: in the secret store's own file, never a
        // keyring of the machine.
        test::IsolatedEnvironment& env = catalogue_.environment();
        env.setVariable("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
        // A session bus is also looked for under the runtime directory, so clearing its address
        // alone would not keep the machine's keyring out of reach.
        env.setVariable("XDG_RUNTIME_DIR", QFile::encodeName(env.path(QStringLiteral("tmp"))));
        writeRegistryInteger(QStringLiteral("SAVEREQUESTWS"), 0);
    }

    void init()
    {
        QVERIFY(catalogue_.open());
        // Tells the two channels' type tables apart.
        test::renameWsDnaInvoice(catalogue_.reference());
        __declarantes_imagen& declarants = session().customs().declarants;
        signed_ = test::addDeclarant(declarants, QStringLiteral("IMPORTADORA SUR"),
                                     QStringLiteral("12345678"), kSignerName);
        unsigned_ = test::addDeclarant(declarants, QStringLiteral("SIN FIRMA"),
                                       QStringLiteral("87654321"), kMissingCertificate);
        // requestsPerDocument() counts whole logs, and the same document numbers are used in many
        // cases. Old lines would be taken for requests of the current one.
        QFile::remove(peers_.radeLog());
        QFile::remove(peers_.relayLog());
        notifier_ = &catalogue_.notes();
    }

    void cleanup()
    {
        // An answer still queued means that a question the case expected was not asked. The
        // notifier is the fixture's, so it is read before the fixture is closed.
        QCOMPARE(notifier_->unanswered(), 0);
        catalogue_.close();
    }

    void listingAndPreview_data() { test::captionPerChannel(); }

    // Numbered and sent images are not listed; the type's name comes from the channel's table;
    // a selected row shows its first page.
    void listingAndPreview()
    {
        QFETCH(int, channel);
        QFETCH(QString, caption);
        QFETCH(QString, type);
        const qint64 pending = addImage(QStringLiteral("F-1"), signed_, 1, 320);
        const qint64 numbered = addImage(QStringLiteral("F-2"), signed_);
        const qint64 sent = addImage(QStringLiteral("F-3"), signed_);
        const qint64 withoutType = addImage(QStringLiteral("F-4"), signed_, 4321, 260);
        // The two updates mark different images: F-2 gets a number but no sending time, F-3 a
        // sending time but no number. Either mark alone must take an image off the list.
        catalogue_.exec(
            QStringLiteral("update SCAN0002 set numero_img='77' where id=%1").arg(numbered));
        catalogue_.exec(
            QStringLiteral("update SCAN0002 set Enviado='20261201120000' where id=%1").arg(sent));

        const auto dialog = openDialog(channel);
        QCOMPARE(dialog->windowTitle(), caption);
        SubmissionListModel& model = dialog->rows();
        // Watches the model from here to the end of the case and reports any breach of the item
        // model's rules as a test failure.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 2);
        const QString country = session().references().countries.doy_nombre(858);
        // Rows come in the order the images were added. Type 4321 is in neither channel's table,
        // and its name shows as a single blank.
        const QStringList expected[] = {
            {type, QStringLiteral("F-1"), country, QString()},
            {QStringLiteral(" "), QStringLiteral("F-4"), country, QString()}};
        const qint64 ids[] = {pending, withoutType};
        for (int row = 0; row < 2; ++row) {
            QStringList shown;
            for (int column = 0; column < SubmissionListModel::ColumnCount; ++column) {
                shown << model.index(row, column).data().toString();
            }
            QCOMPARE(shown, expected[row]);
            QCOMPARE(model.index(row, 0).data(SubmissionListModel::IdRole).toLongLong(), ids[row]);
            QCOMPARE(model.index(row, 0).data(Qt::CheckStateRole).value<Qt::CheckState>(),
                     Qt::Unchecked);
        }
        QStringList headers;
        for (int column = 0; column < SubmissionListModel::ColumnCount; ++column) {
            headers << model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        }
        QCOMPARE(headers, (QStringList{QStringLiteral("Tipo Documento"), QStringLiteral("Numero"),
                                       QStringLiteral("Pais"), QStringLiteral("Status")}));

        auto* lista = control<QTreeView>(*dialog, QStringLiteral("lista"));
        auto* imagen = control<ImageViewer>(*dialog, QStringLiteral("imagen"));
        QVERIFY(imagen->page().isNull());
        // The two selections use different columns, so the preview must go by the row whichever
        // cell is current. F-4's first page is 260 wide and F-1's is 320.
        lista->setCurrentIndex(model.index(1, SubmissionListModel::Numero));
        QCOMPARE(imagen->page().width(), 260);
        lista->setCurrentIndex(model.index(0, SubmissionListModel::Pais));
        QCOMPARE(imagen->page().width(), 320);
        // Clearing the selection leaves the current index where it was, so the preview must follow
        // the selection to become empty.
        lista->clearSelection();
        QVERIFY(imagen->page().isNull());

        // Every control is read out by its caption.
        for (const auto& [name, spoken] :
             {std::pair{QStringLiteral("lista"), QStringLiteral("Imagenes pendientes")},
              std::pair{QStringLiteral("imagen"), QStringLiteral("Vista previa")},
              std::pair{QStringLiteral("enviar"), QStringLiteral("Enviar")},
              std::pair{QStringLiteral("BitBtn2"), QStringLiteral("Cancelar")},
              std::pair{QStringLiteral("barra"), QStringLiteral("Progreso")}}) {
            QCOMPARE(control<QWidget>(*dialog, name)->accessibleName(), spoken);
        }
        QCOMPARE(notifier_->messages().size(), std::size_t{0});
    }

    // A number wider than its column widens the column instead of being cut short.
    void longTextsWidenTheirColumn()
    {
        const QString number = QStringLiteral("WWWWWWWWWWWWWWWWWWWW");
        addImage(number, signed_);
        const auto dialog = openDialog(1);
        auto* lista = control<QTreeView>(*dialog, QStringLiteral("lista"));
        QCOMPARE(dialog->rows().index(0, SubmissionListModel::Numero).data().toString(), number);
        // Measured with the list's own font, so the check holds on any machine. The column must be
        // strictly wider than the text, as a cell also needs some margin.
        QVERIFY(lista->columnWidth(SubmissionListModel::Numero) >
                lista->fontMetrics().horizontalAdvance(number));
        // Making room for the long number must not be paid for by the country's column.
        QVERIFY(lista->columnWidth(SubmissionListModel::Pais) >= 160);
    }

    // Nothing ticked: the box, nothing sent, "Enviar" still enabled.
    void nothingTicked()
    {
        addImage(QStringLiteral("F-1"), signed_);
        const auto dialog = openDialog(1);
        auto* enviar = control<QPushButton>(*dialog, QStringLiteral("enviar"));
        QTest::mouseClick(enviar, Qt::LeftButton);
        // No batch has started, so this returns at once; it is here so that a batch started by
        // mistake would be caught with its requests logged.
        waitForBatch(*dialog);
        QCOMPARE(notifier_->errors(), QStringList{kNothingTicked});
        QVERIFY(enviar->isEnabled());
        QVERIFY(dialog->isVisible());
        QVERIFY(test::requestsPerDocument(peers_.radeLog()).isEmpty());
    }

    // A document the intake filed with nobody looking shows "Por revisar" and leaves only once
    // the person says so; the others ticked with it wait for that answer too.
    void unreviewedDocumentsAsk()
    {
        const qint64 unreviewed = addImage(QStringLiteral("F-1"), signed_);
        const qint64 reviewed = addImage(QStringLiteral("F-2"), signed_);
        // Marked before the dialog opens, since the list and its first statuses are loaded then.
        catalogue_.exec(
            QStringLiteral("update SCAN0002 set por_revisar=1 where id=%1").arg(unreviewed));
        const auto dialog = openDialog(1);
        QCOMPARE(statuses(*dialog), (QStringList{QStringLiteral("Por revisar"), QString()}));
        tick(*dialog, 0);
        tick(*dialog, 1);
        auto* enviar = control<QPushButton>(*dialog, QStringLiteral("enviar"));
        // Queued before the click, because the question comes up while the click is being handled.
        notifier_->answer(Notifier::Button::No);
        QTest::mouseClick(enviar, Qt::LeftButton);
        waitForBatch(*dialog);
        const QStringList asked =
            notifier_->texts(test::RecordingNotifier::Message::Kind::Question);
        // One question covers the whole press, although two rows are ticked. Its text speaks of
        // one document, as the other has been reviewed.
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().startsWith(
                     QStringLiteral("Uno de los documentos marcados está por revisar")),
                 qPrintable(asked.first()));
        // After a "No" not even the reviewed document has left.
        QVERIFY(test::requestsPerDocument(peers_.radeLog()).isEmpty());
        QVERIFY(enviar->isEnabled());

        notifier_->answer(Notifier::Button::Yes);
        // No row is ticked again: the refusal left both ticks in place, and after "Yes" both
        // documents get their numbers.
        QTest::mouseClick(enviar, Qt::LeftButton);
        waitForBatch(*dialog);
        QVERIFY(!dnaNumber(unreviewed).isEmpty());
        QVERIFY(!dnaNumber(reviewed).isEmpty());
    }

    void batch_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QStringList>("numbers"); // "-": declarant without certificate; "?": gone
        QTest::addColumn<QStringList>("told");    // each status the list showed, "row|status"
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QStringList>("dnaNumbers");
        // The reason goes on to say what to do.
        const QString noCertificate =
            QStringLiteral("No se pudo cargar Certificado de ") + kMissingCertificate +
            QStringLiteral(": no está en el almacén de certificados o está vencido. *");
        // A row that cannot be signed does not stop the batch: F-3 is sent after F-2 has failed.
        // F-2 gives a status and an error box and keeps its number empty. The number in each
        // acceptance begins with the channel's own prefix.
        QTest::newRow("rade, second without certificate")
            << 1
            << QStringList{QStringLiteral("F-1"), QStringLiteral("-F-2"), QStringLiteral("F-3")}
            << QStringList{QStringLiteral("0|Imagen Aceptada: RADE-F-1"),
                           QStringLiteral("1|") + noCertificate,
                           QStringLiteral("2|Imagen Aceptada: RADE-F-3")}
            << QStringList{noCertificate}
            << QStringList{QStringLiteral("RADE-F-1"), QString(), QStringLiteral("RADE-F-3")};
        QTest::newRow("ws, second without certificate")
            << 2
            << QStringList{QStringLiteral("F-1"), QStringLiteral("-F-2"), QStringLiteral("F-3")}
            << QStringList{QStringLiteral("0|Imagen Aceptada: DNA-F-1"),
                           QStringLiteral("1|") + noCertificate,
                           QStringLiteral("2|Imagen Aceptada: DNA-F-3")}
            << QStringList{noCertificate}
            << QStringList{QStringLiteral("DNA-F-1"), QString(), QStringLiteral("DNA-F-3")};
        // This failure names the document by its type and number, because there is no declarant
        // whose name could be given.
        const QString gone = QStringLiteral("No se pudo cargar datos del Declarante del documento "
                                            "Factura comercial F-2: elija su Declarante en el "
                                            "documento (Modificar) y envíelo de nuevo");
        QTest::newRow("rade, second with its declarant gone")
            << 1
            << QStringList{QStringLiteral("F-1"), QStringLiteral("?F-2"), QStringLiteral("F-3")}
            << QStringList{QStringLiteral("0|Imagen Aceptada: RADE-F-1"),
                           QStringLiteral("1|") + gone,
                           QStringLiteral("2|Imagen Aceptada: RADE-F-3")}
            << QStringList{gone}
            << QStringList{QStringLiteral("RADE-F-1"), QString(), QStringLiteral("RADE-F-3")};
        // One answer brings two verdicts for the same document, so row 0 shows two statuses in
        // turn. The refusal raises no error box, and the number from the acceptance is the one
        // stored.
        QTest::newRow("ws, a refusal then an acceptance in one answer")
            << 2 << QStringList{QStringLiteral("DOBLE-1")}
            << QStringList{QStringLiteral(
                               "0|Documento rechazado: imagen ilegible - Escanee a 200 dpi"),
                           QStringLiteral("0|Imagen Aceptada: DNA-DOBLE-1")}
            << QStringList{} << QStringList{QStringLiteral("DNA-DOBLE-1")};
        // An unreadable answer is told both in the row and in a box, the document stays without a
        // number, and the next one is still sent.
        QTest::newRow("rade, an answer that is not XML")
            << 1 << QStringList{QStringLiteral("NOXML-1"), QStringLiteral("F-2")}
            << QStringList{QStringLiteral("0|La respuesta de RADE no es un documento XML: *"),
                           QStringLiteral("1|Imagen Aceptada: RADE-F-2")}
            << QStringList{QStringLiteral("La respuesta de RADE no es un documento XML: *")}
            << QStringList{QString(), QStringLiteral("RADE-F-2")};
        QTest::newRow("ws, an answer that is not XML")
            << 2 << QStringList{QStringLiteral("NOXML-1")}
            << QStringList{QStringLiteral("0|La respuesta del WS DNA no es un documento XML: *")}
            << QStringList{QStringLiteral("La respuesta del WS DNA no es un documento XML: *")}
            << QStringList{QString()};
    }

    // Every ticked row is sent on the batch's thread; each status shows as it comes, the boxes
    // come to the window, the bar counts the rows and "Enviar" stays off.
    void batch()
    {
        QFETCH(int, channel);
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, told);
        QFETCH(QStringList, errors);
        QFETCH(QStringList, dnaNumbers);
        std::vector<qint64> ids;
        for (const QString& number : numbers) {
            const bool withoutCertificate = number.startsWith(QLatin1Char('-'));
            const bool withoutDeclarant = number.startsWith(QLatin1Char('?'));
            // The mark is cut off and turned into the choice of declarant: "-F-2" becomes F-2 with
            // unsigned_, "?F-2" becomes F-2 with kGoneDeclarant, and a plain number gets signed_.
            ids.push_back(addImage(withoutCertificate || withoutDeclarant ? number.mid(1) : number,
                                   withoutCertificate ? unsigned_
                                   : withoutDeclarant ? kGoneDeclarant
                                                      : signed_));
        }
        const auto dialog = openDialog(channel);
        QCOMPARE(dialog->rows().rowCount(), int(ids.size()));
        QStringList shown;
        // Collects the statuses as they arrive, because a row can show more than one and the model
        // keeps only the last. Ticking also reports changes, but in another column, hence the test
        // on Status.
        connect(&dialog->rows(), &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex& from) {
                    if (from.column() == SubmissionListModel::Status) {
                        shown << QString::number(from.row()) + QLatin1Char('|') +
                                     from.data().toString();
                    }
                });
        for (int row = 0; row < int(ids.size()); ++row) {
            tick(*dialog, row);
        }
        auto* enviar = control<QPushButton>(*dialog, QStringLiteral("enviar"));
        // Return pressed in the list must start the batch just as a click on "Enviar" does.
        QTest::keyClick(control<QTreeView>(*dialog, QStringLiteral("lista")), Qt::Key_Return);
        // Still true straight after the key: the batch's results come in through this thread's
        // event loop, which has not run since.
        QVERIFY(dialog->sending());
        QVERIFY(!enviar->isEnabled());
        waitForBatch(*dialog);

        // The counts are compared first, so that the loop below cannot read past the end of the
        // shorter list.
        QCOMPARE(shown.size(), told.size());
        for (int i = 0; i < told.size(); ++i) {
            // Compared as patterns, since some expected texts close with an asterisk in place of
            // the rest of the message.
            QVERIFY2(test::matches(shown.at(i), told.at(i)), qPrintable(shown.at(i)));
        }
        QCOMPARE(notifier_->errors().size(), errors.size());
        for (int i = 0; i < errors.size(); ++i) {
            QVERIFY2(test::matches(notifier_->errors().at(i), errors.at(i)),
                     qPrintable(notifier_->errors().at(i)));
        }
        for (std::size_t i = 0; i < ids.size(); ++i) {
            QCOMPARE(dnaNumber(ids[i]), dnaNumbers.at(int(i)));
        }
        // "Enviar" stays off after the batch too, unlike after a refusal at the start, where it
        // can be pressed again.
        QVERIFY(!enviar->isEnabled());
        QVERIFY(dialog->isVisible());
        const auto* barra = control<QProgressBar>(*dialog, QStringLiteral("barra"));
        // The bar counts rows dealt with and not rows accepted, so it is full even where one
        // failed.
        QCOMPARE(barra->value(), int(ids.size()));
        QCOMPARE(barra->maximum(), int(ids.size()));

        // "Cancelar" closes a dialog whose batch is over.
        QTest::mouseClick(control<QPushButton>(*dialog, QStringLiteral("BitBtn2")), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
    }

    // "Cancelar" while the first row's status shows: that row is done, no other row leaves, and
    // the person is told how many were sent.
    void cancelBetweenRows()
    {
        const qint64 ids[] = {addImage(QStringLiteral("F-1"), signed_),
                              addImage(QStringLiteral("F-2"), signed_),
                              addImage(QStringLiteral("F-3"), signed_)};
        const auto dialog = openDialog(1);
        auto* cancelar = control<QPushButton>(*dialog, QStringLiteral("BitBtn2"));
        connect(&dialog->rows(), &QAbstractItemModel::dataChanged, this,
                [cancelar](const QModelIndex& from) {
                    // Cancels from inside the first status change, which is the moment between two
                    // rows. Ticking changes another column and so does not set it off. The check
                    // on the button keeps a later status from pressing it while it is disabled.
                    if (from.column() == SubmissionListModel::Status && cancelar->isEnabled()) {
                        QTest::mouseClick(cancelar, Qt::LeftButton);
                    }
                });
        for (int row = 0; row < 3; ++row) {
            tick(*dialog, row);
        }
        QTest::mouseClick(control<QPushButton>(*dialog, QStringLiteral("enviar")), Qt::LeftButton);
        waitForBatch(*dialog);

        // The first row finished normally although the cancelling came while its status was being
        // shown; the others have no status at all.
        QCOMPARE(statuses(*dialog),
                 (QStringList{QStringLiteral("Imagen Aceptada: RADE-F-1"), QString(), QString()}));
        QCOMPARE(dnaNumber(ids[0]), QStringLiteral("RADE-F-1"));
        // The service's own log proves that F-2 and F-3 never left, which empty statuses alone
        // would not.
        const QMap<QString, int> sent = test::requestsPerDocument(peers_.radeLog());
        QCOMPARE(sent.keys(), QStringList{QStringLiteral("F-1")});
        QCOMPARE(sent.value(QStringLiteral("F-1")), 1);
        QCOMPARE(notifier_->texts(test::RecordingNotifier::Message::Kind::Information),
                 QStringList{
                     QStringLiteral("Envío cancelado: se enviaron 1 de las 3 imágenes marcadas")});
        QVERIFY(dialog->isVisible());
        // The button works again once the batch is over, and then it closes the dialog, as the
        // last lines of the case check.
        QVERIFY(cancelar->isEnabled());

        // The two left behind are still pending, for the next dialog.
        const auto next = openDialog(1);
        QCOMPARE(next->rows().rowCount(), 2);
        // The second image added is now first in the list, as F-1 has its number and is no longer
        // pending.
        QCOMPARE(next->rows().index(0, 0).data(SubmissionListModel::IdRole).toLongLong(), ids[1]);
        QTest::mouseClick(cancelar, Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
    }

    void missingSetupOffersConfiguracion_data()
    {
        QTest::addColumn<int>("channel");
        // Empty where the channel itself is what is missing; the case then leaves the web service
        // settings alone.
        QTest::addColumn<QString>("key"); // the WEBSERVICES setting the case spoils
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("told");
        // Object name of the control that "Configuracion" must open on. It also tells the runner
        // below which control to fill in.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("accepted");
        const QString channel = QStringLiteral("Debe indicar la vía de envío en la configuración");
        QTest::newRow("no channel, Configuracion opened")
            << 0 << QString() << QString() << true << channel << "rade"
            << "Imagen Aceptada: RADE-F-1";
        QTest::newRow("no channel, Configuracion not wanted")
            << 0 << QString() << QString() << false << channel << QString() << QString();
        QTest::newRow("no RADE address")
            << 1 << "RADE_URL" << QString() << true
            << QStringLiteral("Debe indicar la dirección del servicio RADE en la configuración "
                              "(\"Servicio RADE:\")")
            << "rade_url"
            << "Imagen Aceptada: RADE-F-1";
        QTest::newRow("no relay address")
            << 2 << "RELAY_URL" << QString() << true
            << QStringLiteral("Debe indicar la dirección del servicio WS DNA en la configuración "
                              "(\"Servicio WS DNA:\")")
            << "relay_url"
            << "Imagen Aceptada: DNA-F-1";
        // Here the setting has a value but points to a file that does not exist, and the message
        // gives the path.
        QTest::newRow("a CA file that is gone")
            << 1 << "CA_FILE"
            << "/no/existe/ca.pem" << true
            << QStringLiteral("No se puede leer el archivo de \"Archivo CA:\" de la "
                              "configuración: /no/existe/ca.pem")
            << "ca_file"
            << "Imagen Aceptada: RADE-F-1";
    }

    // "Enviar" with a setting missing says which, sends nothing and keeps the dialog open; it
    // offers "Configuracion" on that field, and once it is set there the ticked rows go.
    void missingSetupOffersConfiguracion()
    {
        QFETCH(int, channel);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, open);
        QFETCH(QString, told);
        QFETCH(QString, field);
        QFETCH(QString, accepted);
        const QString webServices = QStringLiteral("WEBSERVICES");
        const QString kept = key.isEmpty() ? QString() : leo_ini({}, webServices, key);
        const QString channelKept =
            leo_ini({}, QStringLiteral("TIPO_ENVIO"), QStringLiteral("VAN"));
        // Runs however the case ends, including at a failed check, which returns early. These
        // settings are stored outside the catalogue, so a spoilt one would otherwise reach the
        // cases that follow.
        const auto restore = qScopeGuard([&] {
            if (!key.isEmpty()) {
                salvo_ini({}, webServices, key, kept);
            }
            salvo_ini({}, QStringLiteral("TIPO_ENVIO"), QStringLiteral("VAN"), channelKept);
        });
        if (!key.isEmpty()) {
            salvo_ini({}, webServices, key, value);
        }
        // The channel goes both to the stored settings and to the configuration already loaded in
        // the session, so the two agree when the dialog and "Configuracion" read them.
        salvo_ini({}, QStringLiteral("TIPO_ENVIO"), QStringLiteral("VAN"),
                  QString::number(channel));
        session().catalogue().configuration.rade = channel;
        const qint64 id = addImage(QStringLiteral("F-1"), signed_);

        QWidget window;
        ConfigurationCommand configuration(session().catalogue(), session().document(),
                                           session().references(), &window);
        QStringList focused;
        configuration.setDialogRunner([&](QDialog& dialog) {
            Tconfig& form = test::openConfiguration(dialog);
            // Noted before anything is changed in the form, so it is the control the command put
            // the focus on.
            focused << (form.focusWidget() != nullptr ? form.focusWidget()->objectName()
                                                      : QString());
            if (field == QLatin1String("rade")) {
                // The first item is the RADE channel, which is why the row without a channel
                // expects an acceptance from RADE.
                control<QComboBox>(form, field)->setCurrentIndex(0);
            } else {
                // Puts in an address where a service is really listening, or for the CA file the
                // value that was there before the case spoilt it.
                control<QLineEdit>(form, field)
                    ->setText(field == QLatin1String("rade_url")    ? peers_.radeUrl()
                              : field == QLatin1String("relay_url") ? peers_.relayUrl()
                                                                    : kept);
            }
            QTest::mouseClick(control<QPushButton>(form, QStringLiteral("BitBtn1")),
                              Qt::LeftButton);
            // The caller learns from this result whether the settings were saved; the click on the
            // form's button has already ended the dialog.
            return dialog.result();
        });
        SubmissionCommand command(
            session().document(), session().references(), session().customs(), [] {}, &window);
        QString statusAfter;
        QString captionAfter;
        QStringList askedFirst;
        bool openAfterFirst = false;
        // Starts at -1 so that a runner which was never called cannot pass for one that sent
        // nothing.
        qsizetype sentAfterFirst = -1;
        command.setDialogRunner([&](QDialog& shown) {
            // The runner gets a plain QDialog. The cast to a reference throws if the command ever
            // shows some other dialog.
            auto& dialog = dynamic_cast<ui::Tenvio_imagenes&>(shown);
            dialog.open();
            tick(dialog, 0);
            notifier_->answer(open ? Notifier::Button::Yes : Notifier::Button::No);
            auto* enviar = control<QPushButton>(dialog, QStringLiteral("enviar"));
            QTest::mouseClick(enviar, Qt::LeftButton);
            waitForBatch(dialog);
            // The state is copied out here, while the dialog exists; the checks come after
            // enviarImagenes() has returned.
            askedFirst = notifier_->texts(test::RecordingNotifier::Message::Kind::Question);
            openAfterFirst = dialog.isVisible() && enviar->isEnabled();
            // Both logs are counted, so a request sent by the wrong channel would show as well.
            sentAfterFirst = test::requestsPerDocument(peers_.radeLog()).size() +
                             test::requestsPerDocument(peers_.relayLog()).size();
            // Read after "Configuracion" has been used, so it must already name the channel chosen
            // there. In the rows starting from channel 0 that is RADE.
            captionAfter = dialog.windowTitle();
            // The tick stays: "Enviar" again sends what was ticked, or asks again.
            if (!open) {
                // Without the setting the second press asks again and needs its own answer. Where
                // the setting was made no question is due, and an answer queued then would be left
                // over and fail cleanup().
                notifier_->answer(Notifier::Button::No);
            }
            QTest::mouseClick(enviar, Qt::LeftButton);
            waitForBatch(dialog);
            statusAfter = statuses(dialog).value(0);
            dialog.reject();
            return dialog.result();
        });
        command.enviarImagenes();
        QCOMPARE(askedFirst, QStringList{told + QStringLiteral(".\n¿Desea abrir \"Configuracion\" "
                                                               "para indicarlo?")});
        QVERIFY(openAfterFirst);
        QCOMPARE(sentAfterFirst, 0);
        // The list also counts the visits: "Configuracion" was opened once when accepted and not
        // at all when declined.
        QCOMPARE(focused, open ? QStringList{field} : QStringList());
        if (open) {
            QCOMPARE(statusAfter, accepted);
            QVERIFY(captionAfter.endsWith(channel == 2 ? QStringLiteral(" - Via WS DNA")
                                                       : QStringLiteral(" - Via RADE")));
            QVERIFY(!dnaNumber(id).isEmpty());
            QCOMPARE(notifier_->errors(), QStringList());
        } else {
            // Asked again, and still nothing sent.
            QCOMPARE(notifier_->texts(test::RecordingNotifier::Message::Kind::Question).size(), 2);
            QCOMPARE(dnaNumber(id), QString());
        }
    }

    void sendingWhileTheWindowWorks_data() { test::captionPerChannel(); }

    // While a batch sends, the window's thread keeps saving "Configuracion" and loading
    // documents into the session's record: the batch reads neither, every row is numbered and
    // the record holds what the window loaded.
    void sendingWhileTheWindowWorks()
    {
        QFETCH(int, channel);
        const QStringList numbers{QStringLiteral("F-1"), QStringLiteral("F-2"),
                                  QStringLiteral("F-3")};
        QList<qint64> ids;
        for (const QString& number : numbers) {
            ids << addImage(number, signed_);
        }
        QWidget window;
        ConfigurationCommand configuration(session().catalogue(), session().document(),
                                           session().references(), &window);
        // Presses the form's button without editing anything, so each pass saves the settings as
        // they are.
        configuration.setDialogRunner([](QDialog& dialog) {
            Tconfig& form = test::openConfiguration(dialog);
            QTest::mouseClick(control<QPushButton>(form, QStringLiteral("BitBtn1")),
                              Qt::LeftButton);
            return dialog.result();
        });
        const auto dialog = openDialog(channel);
        for (int row = 0; row < numbers.size(); ++row) {
            tick(*dialog, row);
        }
        // The session's one current record. The timer keeps loading documents into it, so a batch
        // that took its data from here would send the wrong document.
        TImagen& record = session().document().document;
        int worked = 0;
        bool loaded = true;
        // On every turn of the window's event loop between the batch's calls to it.
        QTimer working;
        // An interval of 0 fires whenever the event loop has nothing else to handle, which packs
        // in as many saves and loads as possible during the batch.
        working.setInterval(0);
        QObject::connect(&working, &QTimer::timeout, &window, [&] {
            // Keeps any failure: once false, the last operand holds it false on every later pass.
            // The documents are loaded in turn, with indexes 0, 1, 2, 0 and so on.
            loaded = configuration.configuracion() &&
                     record.cargar_de_base(ids.at(worked % ids.size())) && loaded;
            ++worked;
        });
        // Stopping with the batch fixes which document was loaded last, which the comparison of
        // the record below depends on.
        QObject::connect(dialog.get(), &ui::Tenvio_imagenes::batchFinished, &working,
                         &QTimer::stop);
        dialog->enviar();
        working.start();
        waitForBatch(*dialog);
        // Without a single pass of the timer during the batch the case would have tested nothing.
        QVERIFY(worked > 0);
        QVERIFY(loaded);
        // The counter has already moved on from the last load, hence the minus one: after 5 passes
        // the last index was 4 % 3 = 1, so the record must hold F-2.
        QCOMPARE(record.numero, numbers.at((worked - 1) % numbers.size()));
        for (int row = 0; row < numbers.size(); ++row) {
            QVERIFY2(!dnaNumber(ids.at(row)).isEmpty(),
                     qPrintable(statuses(*dialog).join(QLatin1Char('|'))));
        }
        QCOMPARE(notifier_->errors(), QStringList());
    }

    // "Enviar Imagenes" refreshes the window's list once the dialog is gone.
    void commandRefreshesAfterClosing()
    {
        addImage(QStringLiteral("F-1"), signed_);
        session().catalogue().configuration.rade = 2;
        QWidget window;
        QStringList steps;
        SubmissionCommand command(
            session().document(), session().references(), session().customs(),
            [&] {
                // Counts the dialogs the window still owns when the refresh runs. Zero means that
                // the submission dialog has been destroyed by then and not merely hidden.
                steps << QStringLiteral("refresh %1").arg(window.findChildren<QDialog*>().size());
            },
            &window);
        command.setDialogRunner([&](QDialog& shown) {
            auto& dialog = dynamic_cast<ui::Tenvio_imagenes&>(shown);
            // Noted on entry, so the order of the steps shows the dialog before the refresh, with
            // its one pending row already loaded.
            steps << QStringLiteral("shown %1").arg(dialog.rows().rowCount());
            dialog.open();
            tick(dialog, 0);
            dialog.enviar();
            waitForBatch(dialog);
            dialog.reject();
            return dialog.result();
        });
        command.enviarImagenes();
        // The refresh waits for the event loop, so the window repaints without the dialog first.
        QCOMPARE(steps, (QStringList{QStringLiteral("shown 1")}));
        // Retrying runs the event loop, which is what lets the refresh happen at all. Comparing
        // the whole list also rules out a second refresh by then.
        QTRY_COMPARE(steps, (QStringList{QStringLiteral("shown 1"), QStringLiteral("refresh 0")}));
        // The catalogue holds a single image here, so no condition is needed. Its prefix is that
        // of channel 2, set at the start of the case.
        QCOMPARE(catalogue_.scalar(QStringLiteral("select numero_img from SCAN0002")),
                 QStringLiteral("DNA-F-1"));
    }
};

QTEST_MAIN(TestSubmissionDialog)
#include "test_submission_dialog.moc"
