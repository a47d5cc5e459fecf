#include "ui/folders/carpetas_tab.h"

namespace tramidoc::ui {

CarpetasTab::CarpetasTab(const CatalogueArea& catalogue, const DocumentArea& document,
                         const ReferenceLists& references, bool eliminarEnServidor, QWidget* parent)
    : QWidget(parent), catalogue_(catalogue), document_(document), references_(references),
      eliminarEnServidor_(eliminarEnServidor)
{
    setObjectName(QStringLiteral("tab_arbol"));
}

void CarpetasTab::mostrar_arbol()
{
}

void CarpetasTab::arbolClick()
{
}

void CarpetasTab::showFirstFolder()
{
}

int CarpetasTab::treeWidth() const
{
    return 229;
}

void CarpetasTab::setTreeWidth(int width)
{
    Q_UNUSED(width);
}

int CarpetasTab::previewWidth() const
{
    return 411;
}

void CarpetasTab::setPreviewWidth(int width)
{
    Q_UNUSED(width);
}

void CarpetasTab::setDesde(const QDate& date)
{
    Q_UNUSED(date);
}

QString CarpetasTab::numberFilter() const
{
    return {};
}

void CarpetasTab::setTreeIconSize(int pixels)
{
    Q_UNUSED(pixels);
}

} // namespace tramidoc::ui
