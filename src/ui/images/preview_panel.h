#pragma once

#include "session/session_areas.h"

#include <QWidget>

class QLabel;

namespace tramidoc::ui {

class ImageViewer;

// The right-hand panel of the folder tab: the first page of the clicked image and its id.
class PreviewPanel : public QWidget {
    Q_OBJECT

public:
    PreviewPanel(const DocumentArea& document, QWidget* parent = nullptr);

    // Loads the image and shows its first page; on failure says so and keeps the former page.
    void muestro_imagen(qint64 id);

    [[nodiscard]] ImageViewer* viewer() const { return imagen_; }

private:
    DocumentArea document_;
    ImageViewer* imagen_;
    QLabel* infoIdImagen_;
};

} // namespace tramidoc::ui
