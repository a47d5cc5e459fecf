// Pictures of the windows for the documentation: the main window on a folder with its first
// document previewed, the editor on that document, a question of the list's popup, the open
// dialog of "Desde Archivo", the search tab with every document found, the configuration dialog
// and the splash; with --send, only the submission dialog after sending the documents of those
// numbers. Run by scripts/screenshots on the catalogue it fills; the windows come up through the
// start-up's code, with Qt's texts in Spanish as the program loads them.
#include "common/notifier.h"
#include "common/program_identity.h"
#include "session/program_session.h"
#include "ui/configuration/config_dialog.h"
#include "ui/configuration/configuration_command.h"
#include "ui/editor/editor_commands.h"
#include "ui/folders/carpetas_tab.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_startup.h"
#include "ui/main/splash_window.h"
#include "ui/shared/message_box_notifier.h"
#include "ui/shared/qt_translations.h"
#include "ui/submission/submission_command.h"
#include "ui/submission/submission_dialog.h"
#include "ui/submission/submission_list_model.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <memory>

using namespace tramidoc;
using namespace tramidoc::ui;

namespace {

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
}

void clickItem(QAbstractItemView* view, const QModelIndex& index)
{
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    settle();
}

bool save(QWidget* widget, const QString& file)
{
    settle();
    if (!widget->grab().save(file)) {
        QTextStream(stderr) << "screenshot_windows: cannot write " << file << '\n';
        return false;
    }
    return true;
}

// Messages go to standard error as without it; any error spoils the picture.
class CountingNotifier final : public Notifier {
public:
    using Notifier::question;
    using Notifier::warning;
    void error(const QString& text) override
    {
        ++errors;
        console_.error(text);
    }
    void information(const QString& text) override { console_.information(text); }
    void warning(const QString& text) override
    {
        ++errors;
        console_.warning(text);
    }
    Button question(const QString& text, Buttons buttons) override
    {
        return console_.question(text, buttons);
    }
    std::optional<QString> inputText(const QString& caption, const QString& prompt,
                                     const QString& initial, bool secret) override
    {
        return console_.inputText(caption, prompt, initial, secret);
    }

    int errors = 0;

private:
    ConsoleNotifier console_;
};

// "Enviar Imagenes" on the rows of `numbers`: ticked, sent, and pictured once the batch is over
// and each has its status, with the first of them previewed.
bool shootSubmission(TPrincipal& principal, const QStringList& numbers, const QString& file)
{
    auto* command = principal.findChild<SubmissionCommand*>();
    auto* enviar = principal.findChild<QAction*>(QStringLiteral("ToolButton10"));
    if (command == nullptr || enviar == nullptr) {
        return false;
    }
    CountingNotifier counting;
    setNotifier(&counting);
    bool saved = false;
    command->setDialogRunner([&](QDialog& shown) {
        auto& dialog = static_cast<ui::Tenvio_imagenes&>(shown);
        dialog.show();
        SubmissionListModel& rows = dialog.rows();
        QModelIndexList statuses;
        for (int row = 0; row < rows.rowCount(); ++row) {
            if (numbers.contains(rows.index(row, SubmissionListModel::Numero).data().toString())) {
                rows.setData(rows.index(row, SubmissionListModel::TipoDocumento), Qt::Checked,
                             Qt::CheckStateRole);
                statuses << rows.index(row, SubmissionListModel::Status);
            }
        }
        if (statuses.size() != numbers.size()) {
            QTextStream(stderr) << "screenshot_windows: not every document to send is pending\n";
            return static_cast<int>(QDialog::Rejected);
        }
        QSignalSpy finished(&dialog, &ui::Tenvio_imagenes::batchFinished);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("enviar")), Qt::LeftButton);
        if (finished.count() == 0 && !finished.wait(60000)) {
            return static_cast<int>(QDialog::Rejected);
        }
        auto* lista = dialog.findChild<QTreeView*>(QStringLiteral("lista"));
        // The columns before the status a little wider than their texts, as a person would drag
        // them, so that the statuses show whole.
        for (const int column : {SubmissionListModel::TipoDocumento, SubmissionListModel::Numero,
                                 SubmissionListModel::Pais}) {
            lista->resizeColumnToContents(column);
            lista->setColumnWidth(column, lista->columnWidth(column) + 12);
        }
        lista->setCurrentIndex(statuses.first());
        const bool told = std::all_of(statuses.begin(), statuses.end(), [](const QModelIndex& i) {
            return !i.data().toString().isEmpty();
        });
        saved = told && counting.errors == 0 && save(&dialog, file);
        return static_cast<int>(QDialog::Rejected);
    });
    enviar->trigger();
    setNotifier(nullptr);
    return saved;
}

// Runs `command`, which shows a modal box or dialog of Qt's; pictures it in `file` once it is up,
// then closes it as Esc would.
bool shootModal(const std::function<void()>& command, const QString& file)
{
    bool saved = false;
    QTimer::singleShot(0, qApp, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // Wide enough for the names and the dates, as a person would widen it.
            if (qobject_cast<QFileDialog*>(dialog) != nullptr) {
                dialog->resize(860, 460);
                settle();
                if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
                    for (int column = 0; column < details->model()->columnCount(); ++column) {
                        details->resizeColumnToContents(column);
                    }
                }
            }
            saved = save(dialog, file);
            dialog->reject();
        }
    });
    command();
    return saved;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    installQtTranslations();
    // The settings tramidocctl wrote are the desktop program's.
    program::setExecutableFileName(QStringLiteral("tramidoc"));
    QCommandLineParser options;
    options.addOption(
        {QStringLiteral("folder"), QStringLiteral("folder shown"), QStringLiteral("name")});
    options.addOption(
        {QStringLiteral("out"), QStringLiteral("output folder"), QStringLiteral("dir")});
    options.addOption({QStringLiteral("send"), QStringLiteral("number of a document to send"),
                       QStringLiteral("number")});
    options.process(app);
    const QDir out(options.value(QStringLiteral("out")));

    if (options.isSet(QStringLiteral("send"))) {
        const auto session = ProgramSession::connect({});
        if (!session) {
            return 1;
        }
        auto principal = abrirPrincipal(*session, false);
        return shootSubmission(*principal, options.values(QStringLiteral("send")),
                               out.filePath(QStringLiteral("submission-dialog.png")))
                   ? 0
                   : 1;
    }

    Tinicio splash;
    splash.setStatus(QStringLiteral("Inicializando Objetos ..."));
    splash.show();
    bool saved = save(&splash, out.filePath(QStringLiteral("splash.png")));
    splash.hide();

    const auto session = ProgramSession::connect({});
    if (!session) {
        return 1;
    }
    auto principal = abrirPrincipal(*session, false);
    principal->resize(1280, 800);
    principal->show();
    settle();

    auto* arbol = principal->findChild<QAbstractItemView*>(QStringLiteral("arbol"));
    auto* imagenes = principal->findChild<QAbstractItemView*>(QStringLiteral("imagenes"));
    if (arbol != nullptr && imagenes != nullptr) {
        const QModelIndexList found = arbol->model()->match(
            arbol->model()->index(0, 0), Qt::DisplayRole, options.value(QStringLiteral("folder")),
            1, Qt::MatchExactly | Qt::MatchRecursive);
        if (!found.isEmpty()) {
            clickItem(arbol, found.first());
        }
        // Wide enough for every folder's name.
        principal->carpetas().setTreeWidth(arbol->sizeHintForColumn(0) + 2 * arbol->frameWidth() +
                                           8);
        if (imagenes->model()->rowCount() > 0) {
            clickItem(imagenes, imagenes->model()->index(0, 0));
        }
    }
    saved = save(principal.get(), out.filePath(QStringLiteral("main-window.png"))) && saved;

    // The editor as "Modificar" opens it on the selected document, pictured in place of its
    // modal run.
    bool editorShown = false;
    principal->editorCommands().setDialogRunner([&](QDialog& editor) {
        editor.resize(1100, 760);
        editor.show();
        editorShown = true;
        saved = save(&editor, out.filePath(QStringLiteral("editor.png"))) && saved;
        return static_cast<int>(QDialog::Rejected);
    });
    if (auto* modificar = imagenes != nullptr
                              ? imagenes->findChild<QAction*>(QStringLiteral("Modificar1"))
                              : nullptr) {
        modificar->trigger();
    }
    saved = editorShown && saved;

    // "Marcar como no numerada en DNA" asks first, in the program's own box; the picture is taken
    // and the question answered No, which changes nothing.
    if (auto* marcar =
            imagenes != nullptr ? imagenes->findChild<QAction*>(QStringLiteral("N3")) : nullptr) {
        MessageBoxNotifier boxes;
        setNotifier(&boxes);
        saved = shootModal([marcar] { marcar->trigger(); },
                           out.filePath(QStringLiteral("message-box.png"))) &&
                saved;
        setNotifier(nullptr);
    }

    // "Desde Archivo" opens the file dialog, in the documents folder; cancelled, it opens nothing.
    if (auto* desdeArchivo = principal->findChild<QAction*>(QStringLiteral("DesdeArchivo1"))) {
        saved = shootModal([desdeArchivo] { desdeArchivo->trigger(); },
                           out.filePath(QStringLiteral("file-chooser.png"))) &&
                saved;
    }

    auto* tabs = principal->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    tabs->setCurrentIndex(1);
    if (auto* buscar = principal->findChild<QPushButton*>(QStringLiteral("BitBtn1"))) {
        QTest::mouseClick(buscar, Qt::LeftButton);
    }
    saved = save(principal.get(), out.filePath(QStringLiteral("search-tab.png"))) && saved;

    // The configuration dialog as "Configuracion" opens it, once its scanner list is in.
    if (auto* configuracion = principal->findChild<ConfigurationCommand*>()) {
        configuracion->setDialogRunner([&](QDialog& dialog) {
            dialog.open();
            if (!static_cast<Tconfig&>(dialog).scannersListed()) {
                QSignalSpy(&dialog, SIGNAL(scannersArrived())).wait(20000);
            }
            saved = save(&dialog, out.filePath(QStringLiteral("config-dialog.png"))) && saved;
            return static_cast<int>(QDialog::Rejected);
        });
        principal->findChild<QAction*>(QStringLiteral("Configuracion1"))->trigger();
    }
    return saved ? 0 : 1;
}
