#include "ui/editor/page_strip_model.h"

#include "cleanup/page_orientation.h"

#include <QColor>
#include <QPainter>

#include <array>
#include <utility>

namespace tramidoc::ui {

namespace {

// A page proposed for removal, crossed out on the strip.
void crossOut(QPixmap& thumbnail)
{
    QPainter painter(&thumbnail);
    painter.setPen(QPen(QColor(200, 30, 30), 3));
    painter.drawLine(thumbnail.rect().topLeft(), thumbnail.rect().bottomRight());
    painter.drawLine(thumbnail.rect().bottomLeft(), thumbnail.rect().topRight());
}

// The 8-bit copy of a 1-bit page, written into `scratch`, which is kept from one thumbnail to
// the next: a fresh sheet-sized buffer for each would be mapped and faulted in page by page.
const QImage& grayOf(const QImage& page, QImage& scratch)
{
    if (page.format() != QImage::Format_Mono) {
        scratch = page.convertToFormat(QImage::Format_Grayscale8);
        return scratch;
    }
    if (scratch.size() != page.size() || scratch.format() != QImage::Format_Grayscale8 ||
        !scratch.isDetached()) {
        scratch = QImage(page.size(), QImage::Format_Grayscale8);
    }
    const QList<QRgb> table = page.colorTable();
    const std::array<uchar, 2> level{static_cast<uchar>(qGray(table.value(0, qRgb(255, 255, 255)))),
                                     static_cast<uchar>(qGray(table.value(1, qRgb(0, 0, 0))))};
    for (int y = 0; y < page.height(); ++y) {
        const uchar* in = page.constScanLine(y);
        uchar* out = scratch.scanLine(y);
        for (int x = 0; x < page.width(); ++x) {
            out[x] = level[(in[x >> 3] >> (7 - (x & 7))) & 1];
        }
    }
    return scratch;
}

QPixmap thumbnailOf(const QImage& page, QImage& scratch)
{
    const QSize box(PageStripModel::kThumbnail, PageStripModel::kThumbnail);
    if (page.isNull()) {
        return {};
    }
    // Averaged down from an 8-bit copy: picking pixels, as a fast cut of a 1-bit sheet does, loses
    // the thin strokes of a scan, and a 32-bit copy of a whole sheet costs four times the memory.
    const QImage& source = page.depth() < 8 ? grayOf(page, scratch) : page;
    QPixmap thumbnail =
        QPixmap::fromImage(source.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // A white sheet on the strip's white needs its edge drawn.
    QPainter painter(&thumbnail);
    painter.setPen(QColor(160, 160, 160));
    painter.drawRect(thumbnail.rect().adjusted(0, 0, -1, -1));
    painter.end();
    return thumbnail;
}

} // namespace

PageStripModel::PageStripModel(TPaginasImagen& pages, QObject* parent)
    : QAbstractListModel(parent), pages_(pages)
{
    rebuild();
}

int PageStripModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(thumbnails_.size());
}

QVariant PageStripModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const int row = index.row();
    const bool proposed = pages_.get_item(row).blank == BlankPage::Proposed;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return proposed ? QStringLiteral("Pagina %1 (en blanco)").arg(row + 1)
                        : QStringLiteral("Pagina %1").arg(row + 1);
    case Qt::ToolTipRole:
        if (proposed) {
            return QStringLiteral(
                "En blanco: se quitará al guardar (\"Conservar Pagina\" la deja)");
        }
        // Told for a scan too, whose progress box has closed before the rules run.
        if (const TPaginaImagen& page = pages_.get_item(row);
            page.orientation == PageOrientation::Turned) {
            return QStringLiteral("Girada %1 al capturarla, para ponerla al derecho")
                .arg(turnText(page.clockwiseTurns));
        }
        return {};
    case kProposedForRemovalRole: return proposed;
    case Qt::DecorationRole: {
        QPixmap& thumbnail = thumbnails_.at(static_cast<std::size_t>(row));
        if (thumbnail.isNull()) {
            thumbnail = thumbnailOf(image(row), scratch_);
            if (proposed && !thumbnail.isNull()) {
                crossOut(thumbnail);
            }
            ++made_;
        }
        return thumbnail;
    }
    case Qt::SizeHintRole: return QSize(kThumbnail + 16, kThumbnail + 24);
    default: return {};
    }
}

void PageStripModel::rebuild()
{
    beginResetModel();
    copies_.clear();
    thumbnails_.assign(static_cast<std::size_t>(pages_.count()), QPixmap());
    made_ = 0;
    endResetModel();
}

QImage PageStripModel::image(int row) const
{
    const auto copy = copies_.find(row);
    return copy != copies_.end() ? copy->second : pages_.get_item(row).image();
}

void PageStripModel::setStripCopy(int row, QImage image)
{
    copies_[row] = std::move(image);
    refresh(row);
}

void PageStripModel::pageChanged(int row)
{
    copies_.erase(row);
    refresh(row);
}

void PageStripModel::markChanged(int row)
{
    thumbnails_.at(static_cast<std::size_t>(row)) = QPixmap();
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed,
                     {Qt::DisplayRole, Qt::AccessibleTextRole, Qt::ToolTipRole, Qt::DecorationRole,
                      kProposedForRemovalRole});
}

void PageStripModel::refresh(int row)
{
    thumbnails_.at(static_cast<std::size_t>(row)) = QPixmap();
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::DecorationRole});
}

} // namespace tramidoc::ui
