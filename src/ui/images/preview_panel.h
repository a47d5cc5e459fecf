#pragma once

#include "session/session_areas.h"

#include <QWidget>

namespace tramidoc::ui {

// The right-hand panel of the folder tab: the first page of the clicked image and its id.
class PreviewPanel : public QWidget {
    Q_OBJECT

public:
    PreviewPanel(const DocumentArea& document, QWidget* parent = nullptr);

    // Loads the image and shows its first page; on failure says so and keeps the former page.
    void muestro_imagen(int id);

private:
    DocumentArea document_;
};

} // namespace tramidoc::ui
