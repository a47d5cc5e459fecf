#pragma once

#include "session/session_areas.h"
#include "ui/shared/dialog_runner.h"

#include <QObject>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace tramidoc::ui {

class Tconfig;

// The "Configuracion" command: the configuration dialog over the record and the settings, its
// image server test, and the storing of what is accepted.
class ConfigurationCommand : public QObject {
    Q_OBJECT

public:
    using DialogRunner = ui::DialogRunner;

    // The dialog opens over `window`, which also owns this object.
    ConfigurationCommand(const CatalogueArea& catalogue, const DocumentArea& document,
                         const ReferenceLists& references, QWidget* window);

    void setDialogRunner(DialogRunner runner) { run_ = std::move(runner); }

    // The command of the window that owns one; nullptr when it has none.
    static ConfigurationCommand* of(QWidget* window);

    // Shows the dialog, the focus on the control named `focusField` when given (as when a
    // command found that setting missing); true when it closed with OK (everything stored).
    bool configuracion(const QString& focusField = {});
    // The image server's state as the status line tells it: for an FTP server, the document's
    // client connected or not (never reconnected here); empty for the other stores.
    [[nodiscard]] QString estado() const;

signals:
    // The dialog closed with OK, wherever it was opened from.
    void configured();

private:
    void FormCreate(Tconfig& form);
    void probarConexion(Tconfig& form);
    void aceptar(Tconfig& form);

    CatalogueArea catalogue_;
    DocumentArea document_;
    ReferenceLists references_;
    QWidget* window_;
    DialogRunner run_;
};

} // namespace tramidoc::ui
