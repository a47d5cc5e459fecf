#pragma once

#include "session/session_areas.h"

#include <QDate>
#include <QWidget>

namespace tramidoc::ui {

// The "Carpetas" tab: the folder tree, the filter strip, the selected folder's images and the
// preview of the clicked one.
class CarpetasTab : public QWidget {
    Q_OBJECT

public:
    CarpetasTab(const CatalogueArea& catalogue, const DocumentArea& document,
                const ReferenceLists& references, bool eliminarEnServidor,
                QWidget* parent = nullptr);

    // Rebuilds the whole tree (only the root expanded) and empties the list.
    void mostrar_arbol();
    // Loads the selected folder's images again under the current filters.
    void arbolClick();
    // Selects the root's first child, if any, and shows its images.
    void showFirstFolder();

    [[nodiscard]] int treeWidth() const;
    void setTreeWidth(int width);
    [[nodiscard]] int previewWidth() const;
    void setPreviewWidth(int width);
    void setDesde(const QDate& date);
    // The number filter, which the search list also follows.
    [[nodiscard]] QString numberFilter() const;
    void setTreeIconSize(int pixels);

private:
    CatalogueArea catalogue_;
    DocumentArea document_;
    ReferenceLists references_;
    bool eliminarEnServidor_;
};

} // namespace tramidoc::ui
