/*
 * Lays out a folder tree, a filter strip over an image list, and a preview in one splitter. A
 * click on the tree or on "Buscar" goes through arbolClick, which loads the selected folder under
 * the date and number filters and then records it in shown_. Later reloads, the list's commands
 * and drops onto the tree work from shown_, not from the tree's selection, which can move without
 * loading anything. Panel widths set while the splitter is hidden wait in treeWidth_ and
 * previewWidth_ until showEvent applies them.
 */
#include "ui/folders/carpetas_tab.h"

#include "catalogue/folder_contents.h"
#include "common/clock.h"
#include "common/formats.h"
#include "reference/countries.h"
#include "session/database_naming.h"
#include "ui/folders/folder_commands.h"
#include "ui/folders/folder_tree_model.h"
#include "ui/folders/folder_tree_view.h"
#include "ui/images/image_list_commands.h"
#include "ui/images/image_list_view.h"
#include "ui/images/preview_panel.h"
#include "ui/shared/busy_cursor.h"
#include "ui/shared/connect_command.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

namespace tramidoc::ui {

namespace {

// How many days before today the date filter starts at; setDesde and showFrom can move it
// afterwards.
constexpr int kDesdeDays = 90;

} // namespace

CarpetasTab::CarpetasTab(const CatalogueArea& catalogue, const DocumentArea& document,
                         const ReferenceLists& references, bool eliminarEnServidor, QWidget* parent)
    : QWidget(parent), catalogue_(catalogue), document_(document), references_(references),
      eliminarEnServidor_(eliminarEnServidor),
      treeModel_(new FolderTreeModel(catalogue.folders, this)),
      tree_(new FolderTreeView(treeModel_)),
      imagenes_(new ImageListView(ImageListModel::Kind::Folder)),
      preview_(new PreviewPanel(document)), splitter_(new QSplitter(Qt::Horizontal, this)),
      folderCommands_(new FolderCommands(tree_, catalogue, [this] { mostrar_arbol(); }))
{
    setObjectName(QStringLiteral("tab_arbol"));
    setAccessibleName(QStringLiteral("Carpetas"));
    imagenes_->setObjectName(QStringLiteral("imagenes"));
    imagenes_->setAccessibleName(QStringLiteral("Imagenes"));

    auto* middle = new QWidget;
    auto* middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->addWidget(buildFilterStrip());
    middleLayout->addWidget(imagenes_, 1);

    splitter_->setObjectName(QStringLiteral("splitter"));
    splitter_->setChildrenCollapsible(false);
    splitter_->addWidget(tree_);
    splitter_->addWidget(middle);
    splitter_->addWidget(preview_);
    splitter_->setStretchFactor(0, 0);
    // Only the middle panel stretches, so resizing the tab leaves the tree and the preview at
    // their widths.
    splitter_->setStretchFactor(1, 1);
    splitter_->setStretchFactor(2, 0);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);

    // Both callbacks look at shown_ when they are called, not now, so the commands follow
    // whichever folder is listed at that moment.
    listCommands_ = new ImageListCommands(
        imagenes_, [this] { return shown_; }, [this] { reloadShownList(); }, catalogue_, document_,
        eliminarEnServidor_);

    // A click loads the folder; a keyboard move only empties the number filter.
    connectCommand(tree_, &QAbstractItemView::clicked, this, &CarpetasTab::arbolClick);
    // edtnumero_ exists only once buildFilterStrip has run above. A press on another folder
    // changes the selection before the click is reported, so arbolClick loads that folder with the
    // number filter already empty; clicking the selected folder again keeps the number.
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, edtnumero_,
            &QLineEdit::clear);
    connectCommand(tree_, &FolderTreeView::droppedOn, this, &CarpetasTab::moveSelectedRowsTo);
    connectCommand(imagenes_, &QAbstractItemView::clicked, this, [this] {
        const std::vector<qint64> selected = imagenes_->selectedIds();
        // A click can also leave nothing selected, and the preview then keeps what it showed. With
        // several rows selected, the first id is previewed.
        if (!selected.empty()) {
            preview_->muestro_imagen(selected.front());
        }
    });
}

QWidget* CarpetasTab::buildFilterStrip()
{
    auto* strip = new QGroupBox(QStringLiteral("Filtrados"));
    strip->setObjectName(QStringLiteral("GroupBox1"));
    strip->setAccessibleName(QStringLiteral("Filtrados"));

    desde_ = new QDateEdit(Clock::today().addDays(-kDesdeDays));
    desde_->setObjectName(QStringLiteral("desde"));
    desde_->setAccessibleName(QStringLiteral("Desde:"));
    desde_->setDisplayFormat(QString(formats::kShortDate));
    desde_->setCalendarPopup(true);
    auto* desdeLabel = new QLabel(QStringLiteral("&Desde:"));
    desdeLabel->setBuddy(desde_);

    edtnumero_ = new QLineEdit;
    edtnumero_->setObjectName(QStringLiteral("edtnumero"));
    edtnumero_->setAccessibleName(QStringLiteral("Numero:"));
    auto* numeroLabel = new QLabel(QStringLiteral("&Numero:"));
    numeroLabel->setBuddy(edtnumero_);

    buscar_ = new QPushButton(QStringLiteral("&Buscar"));
    buscar_->setObjectName(QStringLiteral("BitBtn2"));
    buscar_->setAccessibleName(QStringLiteral("Buscar"));
    buscar_->setDefault(true);
    connectCommand(buscar_, &QPushButton::clicked, this, &CarpetasTab::arbolClick);

    auto* row = new QHBoxLayout(strip);
    row->addWidget(desdeLabel);
    row->addWidget(desde_);
    row->addSpacing(12);
    row->addWidget(numeroLabel);
    row->addWidget(edtnumero_, 1);
    row->addWidget(buscar_);
    // Enter anywhere in the strip is the default button, as in a dialog.
    strip->installEventFilter(this);
    return strip;
}

// Installed on the strip itself, this sees a key only after the focused field has left it
// unhandled and Qt has passed it to the parent. Returning true stops Enter from travelling further
// up, and click() takes the same path as the mouse.
bool CarpetasTab::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            buscar_->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CarpetasTab::mostrar_arbol()
{
    const BusyCursor busy;
    // The first read of the catalogue at start-up: a catalogue without its tables is told by
    // name, as the later steps tell it.
    onDatabase(QStringLiteral("Imagenes"), catalogue_.connection, [this] { tree_->reload(); });
    imagenes_->listModel()->setRows({});
    // With no shown folder, reloadShownList and moveSelectedRowsTo do nothing until a folder is
    // loaded again.
    shown_.reset();
}

void CarpetasTab::arbolClick()
{
    if (const std::optional<TReg_Nodo> nodo = tree_->selectedNodo()) {
        mostrar_imagenes_de_carpeta(nodo->id, imagenes_);
        // Set after the load: if the load throws, shown_ still names the folder whose rows are in
        // the list. With no node selected, both stay as they are.
        shown_ = nodo;
    }
}

void CarpetasTab::reloadShownList()
{
    if (shown_) {
        mostrar_imagenes_de_carpeta(shown_->id, imagenes_);
    }
}

void CarpetasTab::refreshShownList()
{
    // The selection is read before the reload, because setRows replaces the rows it belongs to.
    const std::vector<qint64> selected = imagenes_->selectedIds();
    const qint64 current = imagenes_->currentId();
    reloadShownList();
    imagenes_->selectIds(selected, current);
}

bool CarpetasTab::showFrom(const QDate& oldest)
{
    // With the filter at 10 March, a document of 1 March moves it back and one of 10 or 20 March
    // does not. An invalid date never moves it.
    if (!oldest.isValid() || oldest >= desde_->date()) {
        return false;
    }
    desde_->setDate(oldest);
    return true;
}

void CarpetasTab::reloadAfterEditor(qint64 saved)
{
    std::vector<qint64> selected = imagenes_->selectedIds();
    qint64 current = imagenes_->currentId();
    if (shown_) {
        reloadShownList();
    } else {
        arbolClick();
    }
    const std::vector<ImageListRow>& rows = imagenes_->listModel()->rows();
    // The saved document may be missing from the list, for instance when the filters leave it out,
    // and the earlier selection then stands. With rows 4 and 7 selected and 9 saved, a listed 9
    // becomes the only selected row.
    if (saved != 0 && std::any_of(rows.begin(), rows.end(),
                                  [saved](const ImageListRow& row) { return row.id == saved; })) {
        selected = {saved};
        current = saved;
    }
    imagenes_->selectIds(selected, current);
}

// The filters are read at each call, so editing them changes nothing until the next load. shown_
// is left alone, since `list` need not be this tab's own; a caller that loads imagenes_ with
// another folder must set shown_ itself.
void CarpetasTab::mostrar_imagenes_de_carpeta(int carpeta, ImageListView* list)
{
    const BusyCursor busy;
    TPaises& countries = references_.countries;
    list->listModel()->setRows(catalogue_.folderContents.cargo_imagenes_de_carpeta(
        carpeta, desde_->date(), edtnumero_->text(),
        [&countries](int codigo) { return countries.doy_nombre(codigo); }));
}

void CarpetasTab::showFirstFolder()
{
    const QModelIndex root = treeModel_->rootIndex();
    if (treeModel_->rowCount(root) == 0) {
        return;
    }
    // Making the row current also selects it, which arbolClick depends on to find the folder.
    tree_->setCurrentIndex(treeModel_->index(0, 0, root));
    arbolClick();
}

void CarpetasTab::moveSelectedRowsTo(int target)
{
    // The rows come from the shown folder, whichever node a press on the tree selected since.
    const std::optional<TReg_Nodo>& source = shown_;
    // Onto its own folder a row would leave the list while it stays filed there.
    if (!source || source->id == target) {
        return;
    }
    const BusyCursor busy; // three statements per row
    const std::vector<qint64> ids = imagenes_->selectedIds();
    std::vector<qint64> moved;
    moved.reserve(ids.size());
    // Rows are moved one by one and noted as they succeed. If ids 5, 6 and 7 are selected and 6
    // fails, 5 leaves the list, 6 and 7 stay, and the error goes on to the caller.
    try {
        for (const qint64 id : ids) {
            catalogue_.folderContents.mover_a_carpeta(id, target, source->id);
            moved.push_back(id);
        }
    } catch (...) {
        imagenes_->removeIds(moved); // the rows moved before the failure are gone from the folder
        throw;
    }
    imagenes_->removeIds(moved);
}

int CarpetasTab::treeWidth() const
{
    // While widths are pending the splitter's own sizes do not count yet, so the stored width is
    // the answer.
    return pending_ ? treeWidth_ : splitter_->sizes().value(0);
}

void CarpetasTab::setTreeWidth(int width)
{
    setPanelWidth(0, width);
}

int CarpetasTab::previewWidth() const
{
    return pending_ ? previewWidth_ : splitter_->sizes().value(2);
}

void CarpetasTab::setPreviewWidth(int width)
{
    setPanelWidth(2, width);
}

void CarpetasTab::setPanelWidth(int panel, int width)
{
    if (!splitter_->isVisible()) {
        // A splitter never shown has no sizes yet: the next show applies them.
        if (!pending_) {
            // Both current widths are saved before one is replaced, so a tab hidden after use
            // keeps the other panel as it was. pending_ must be set last: treeWidth() and
            // previewWidth() read the splitter only while it is false.
            treeWidth_ = treeWidth();
            previewWidth_ = previewWidth();
            pending_ = true;
        }
        (panel == 0 ? treeWidth_ : previewWidth_) = width;
        return;
    }
    // The middle takes up the difference: the splitter would otherwise scale every panel.
    QList<int> sizes = splitter_->sizes();
    const int total = sizes[0] + sizes[1] + sizes[2];
    sizes[panel] = width;
    // With sizes 229, 560 and 411, a tree width of 300 leaves the middle 1200 - 300 - 411 = 489.
    // The floor of 1 keeps it positive when the side panels ask for more than there is.
    sizes[1] = std::max(total - sizes[0] - sizes[2], 1);
    splitter_->setSizes(sizes);
}

void CarpetasTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (pending_) {
        // Cleared so that later shows keep the widths the person dragged, unless a setter stored
        // new ones while the tab was hidden.
        pending_ = false;
        // The two handles take part of the width: 1210 with handles of 5 leaves 1200 to share, so
        // side panels of 229 and 411 give the middle 560.
        const int total = std::max(splitter_->width() - 2 * splitter_->handleWidth(), 3);
        splitter_->setSizes(
            {treeWidth_, std::max(total - treeWidth_ - previewWidth_, 1), previewWidth_});
    }
}

void CarpetasTab::setDesde(const QDate& date)
{
    desde_->setDate(date);
}

QDate CarpetasTab::desde() const
{
    return desde_->date();
}

QString CarpetasTab::numberFilter() const
{
    return edtnumero_->text();
}

void CarpetasTab::setTreeIconSize(int pixels)
{
    tree_->setIconSize(QSize(pixels, pixels));
}

} // namespace tramidoc::ui
