#pragma once

#include "session/session_areas.h"

#include <QWidget>

#include <functional>

namespace tramidoc::ui {

// The "Busqueda" tab: type, number, date and country, and the images found.
class SearchTab : public QWidget {
    Q_OBJECT

public:
    // `numberFilter` is the folder tab's number filter, which narrows the results too.
    SearchTab(const CatalogueArea& catalogue, const ReferenceLists& references,
              std::function<QString()> numberFilter, QWidget* parent = nullptr);

    // Fills the type and country lists, each with its "all" item first and selected.
    void fillLists();

private:
    CatalogueArea catalogue_;
    ReferenceLists references_;
    std::function<QString()> numberFilter_;
};

} // namespace tramidoc::ui
