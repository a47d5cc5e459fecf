#pragma once

#include "customs/submission_batch.h"
#include "session/session_areas.h"
#include "ui/shared/busy_cursor.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QProgressBar;
class QPushButton;
class QTreeView;

namespace tramidoc::ui {

class AsideWork;
class ImageViewer;
class SubmissionListModel;

// The submission dialog: the pending images, ticked, previewed and sent to customs in one batch
// that runs off the UI thread.
class Tenvio_imagenes : public QDialog {
    Q_OBJECT

public:
    Tenvio_imagenes(const DocumentArea& document, const ReferenceLists& references,
                    const CustomsArea& customs, QWidget* parent = nullptr);
    ~Tenvio_imagenes() override;
    Q_DISABLE_COPY_MOVE(Tenvio_imagenes)

    // Opens "Configuracion" with the focus on the named field; true when it closed with OK.
    using ConfigurationOpener = std::function<bool(const QString& field)>;

    // The pending images and the caption with the channel.
    void cargo_form();
    // With an opener, a setting that sending lacks is offered to be set there.
    void setConfigurationOpener(ConfigurationOpener opener) { configure_ = std::move(opener); }
    // The first page of the selected row; nothing without a selection.
    void listaClick();
    // Starts the batch over the ticked rows; the dialog stays open.
    void enviar();
    [[nodiscard]] bool sending() const;
    [[nodiscard]] SubmissionListModel& rows() const { return *model_; }

    // During a batch "Cancelar" (and Escape, and closing) only stops it after the row being
    // sent; the dialog then stays open with the statuses.
    void reject() override;

signals:
    // A batch ended, the stopped ones included.
    void batchFinished();

private:
    void batchEnded(tramidoc::SubmissionBatch::Outcome outcome);
    // Tells what sending lacks and offers "Configuracion" on it; after it, the channel's names
    // and caption are shown anew, the ticks kept.
    // Whether the ticked documents nobody looked at may leave: the person is asked.
    bool unreviewedAccepted();
    void offerConfiguration(const tramidoc::SubmissionBatch::SetupGap& gap);
    void showRows();
    void showCancelar(bool stopping);

    DocumentArea document_;
    // Shared with the batch's thread, which may outlive a dialog closed under it.
    std::shared_ptr<tramidoc::SubmissionBatch> batch_;
    SubmissionListModel* model_;
    QTreeView* lista_;
    ImageViewer* imagen_;
    QProgressBar* barra_;
    QPushButton* enviar_;
    QPushButton* BitBtn2_;
    std::shared_ptr<AsideWork> run_;
    int ticked_ = 0;
    std::optional<BusyCursor> busy_;
    ConfigurationOpener configure_;
};

} // namespace tramidoc::ui
