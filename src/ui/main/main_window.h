#pragma once

#include "session/session_areas.h"

#include <QMainWindow>

namespace tramidoc::ui {

// The main window: folder tree, image lists and preview. Each area's controller gets its core
// bundle from here, never the whole session.
class TPrincipal : public QMainWindow {
    Q_OBJECT

public:
    TPrincipal(const CatalogueArea& catalogue, const DocumentArea& document,
               const ReferenceLists& references, CustomsArea customs, QWidget* parent = nullptr);

private:
    CatalogueArea catalogue_;
    DocumentArea document_;
    ReferenceLists references_;
    CustomsArea customs_;
};

} // namespace tramidoc::ui
