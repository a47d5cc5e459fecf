/*
 * Runs the submission dialog inside runCommand and refreshes the window's list only after that
 * dialog is destroyed: a zero-length single-shot timer hands the refresh to the event loop, where
 * it runs under a runCommand of its own.
 */
#include "ui/submission/submission_command.h"

#include "ui/configuration/configuration_command.h"
#include "ui/shared/command_guard.h"
#include "ui/submission/submission_dialog.h"

#include <QWidget>

#include <utility>

namespace tramidoc::ui {

SubmissionCommand::SubmissionCommand(const DocumentArea& document, const ReferenceLists& references,
                                     CustomsArea customs, std::function<void()> refresh,
                                     QWidget* window)
    : QObject(window), document_(document), references_(references), customs_(std::move(customs)),
      refresh_(std::move(refresh)), window_(window),
      run_([](QDialog& dialog) { return dialog.exec(); })
{
    refreshLater_.setSingleShot(true);
    connect(&refreshLater_, &QTimer::timeout, this, [this] { runCommand(refresh_); });
}

void SubmissionCommand::enviarImagenes()
{
    runCommand([this] {
        {
            Tenvio_imagenes dialog(document_, references_, customs_, window_);
            // When the window has no ConfigurationCommand, no opener is set and the dialog can
            // only report a missing setting.
            if (ConfigurationCommand* configuration = ConfigurationCommand::of(window_)) {
                dialog.setConfigurationOpener([configuration](const QString& field) {
                    return configuration->configuracion(field);
                });
            }
            dialog.cargo_form();
            run_(dialog);
        }
        // Starting a timer that is still pending restarts it, so two quick calls end in one
        // refresh.
        refreshLater_.start(0);
    });
}

} // namespace tramidoc::ui
