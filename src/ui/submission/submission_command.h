#pragma once

#include "session/session_areas.h"
#include "ui/shared/dialog_runner.h"

#include <QObject>
#include <QTimer>

#include <functional>

class QDialog;
class QWidget;

namespace tramidoc::ui {

// "Enviar Imagenes": the submission dialog over the pending images; the window's list is
// refreshed once it closes, since the batch numbers images.
class SubmissionCommand : public QObject {
    Q_OBJECT

public:
    using DialogRunner = ui::DialogRunner;

    // The dialog opens over `window`, which also owns this object.
    SubmissionCommand(const DocumentArea& document, const ReferenceLists& references,
                      CustomsArea customs, std::function<void()> refresh, QWidget* window);

    void setDialogRunner(DialogRunner runner) { run_ = std::move(runner); }

    void enviarImagenes();

private:
    DocumentArea document_;
    ReferenceLists references_;
    CustomsArea customs_;
    std::function<void()> refresh_;
    QWidget* window_;
    DialogRunner run_;
    // The list repaints once the dialog is gone, then reads the new numbers.
    QTimer refreshLater_;
};

} // namespace tramidoc::ui
