#include "ui/search/search_tab.h"

#include <utility>

namespace tramidoc::ui {

SearchTab::SearchTab(const CatalogueArea& catalogue, const ReferenceLists& references,
                     std::function<QString()> numberFilter, QWidget* parent)
    : QWidget(parent), catalogue_(catalogue), references_(references),
      numberFilter_(std::move(numberFilter))
{
    setObjectName(QStringLiteral("tab_busqueda"));
}

void SearchTab::fillLists()
{
}

} // namespace tramidoc::ui
