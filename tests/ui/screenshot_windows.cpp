// Pictures of the windows for the documentation: the main window on a folder with its first
// document previewed, the editor on that document, the search tab with every document found,
// the configuration dialog and the splash. Run by scripts/screenshots on the catalogue it fills;
// the windows come up through the start-up's code.
#include "common/notifier.h"
#include "common/program_identity.h"
#include "session/program_session.h"
#include "ui/dialogs/config_dialog.h"
#include "ui/dialogs/configuration_command.h"
#include "ui/editor/editor_commands.h"
#include "ui/folders/carpetas_tab.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_startup.h"
#include "ui/main/splash_window.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextStream>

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

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The settings tramidocctl wrote are the desktop program's.
    program::setExecutableFileName(QStringLiteral("tramidoc"));
    QCommandLineParser options;
    options.addOption(
        {QStringLiteral("folder"), QStringLiteral("folder shown"), QStringLiteral("name")});
    options.addOption(
        {QStringLiteral("out"), QStringLiteral("output folder"), QStringLiteral("dir")});
    options.process(app);
    const QDir out(options.value(QStringLiteral("out")));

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
