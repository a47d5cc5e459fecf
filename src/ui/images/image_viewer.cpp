/*
 * Draws one page in a scene with an amber mark above it, and turns the wheel, the keys and resizes
 * into changes of the view's transform. That transform is the only record of the zoom. fit() sets
 * fitted_, so that each resize fits the page again, while zoomTo() and zoomBy() clear it to keep
 * the chosen zoom. The scene uses the page's own pixels as units, so an area given to showArea()
 * needs no conversion.
 */
#include "ui/images/image_viewer.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tramidoc::ui {

namespace {

constexpr double kMinZoom = 0.02;
constexpr double kMaxZoom = 16.0;
constexpr double kStep = 1.25; // one wheel notch or one key press

} // namespace

// The page as the scene holds it. Shrunk pages are drawn from a copy scaled by averaging, so
// the thin strokes of a 1-bit page stay visible where sampling would drop them.
class PageItem final : public QGraphicsItem {
public:
    void setImage(const QImage& image)
    {
        // Has to come before display_ changes, because boundingRect() is computed from it and the
        // scene must drop the old bounds first.
        prepareGeometryChange();
        // Drawn in the painter's own format, converted once rather than at every paint.
        display_ = image.isNull() ? QImage() : image.convertToFormat(QImage::Format_RGB32);
        // paint() compares only sizes to decide whether the copy still serves: a new page of the
        // same size would otherwise show the former one.
        shrunk_ = QImage();
    }

    [[nodiscard]] QRectF boundingRect() const override
    {
        return {QPointF(), QSizeF(display_.size())};
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* /*option*/,
               QWidget* /*widget*/) override
    {
        if (display_.isNull()) {
            return;
        }
        const QTransform world = painter->worldTransform();
        const double ratio = painter->device()->devicePixelRatioF();
        // Screen pixels for each page pixel. A zoom of 0.5 on a display with ratio 2 gives 1.0, so
        // the page is drawn directly and keeps its full detail.
        const double scale = world.m11() * ratio;
        if (scale >= 1.0 || world.isRotating()) {
            painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter->drawImage(QPointF(), display_);
            return;
        }
        // A page of 2480 x 3508 at scale 0.25 gives a copy of 620 x 877. At least one pixel is
        // kept each way, so a very narrow page does not vanish.
        const QSize target(std::max(1, qRound(display_.width() * scale)),
                           std::max(1, qRound(display_.height() * scale)));
        // Scaling by averaging is slow, so the copy is kept while the scale stays the same;
        // scrolling repaints from it.
        if (shrunk_.size() != target) {
            shrunk_ = display_.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            shrunk_.setDevicePixelRatio(ratio);
        }
        // The copy is already at its screen size, so it is drawn without the view's transform, at
        // a rounded position. Scaling it again or placing it between pixels would blur it.
        const QPointF origin = world.map(QPointF());
        painter->save();
        painter->resetTransform();
        painter->drawImage(QPointF(std::round(origin.x()), std::round(origin.y())), shrunk_);
        painter->restore();
    }

private:
    QImage display_;
    QImage shrunk_;
};

ImageViewer::ImageViewer(QWidget* parent)
    : QGraphicsView(parent), scene_(new QGraphicsScene(this)), item_(new PageItem),
      mark_(new QGraphicsRectItem)
{
    setObjectName(QStringLiteral("imagen"));
    setAccessibleName(QStringLiteral("Imagen"));
    scene_->addItem(item_);
    // The amber of a proposed field, around the words it was read from.
    QPen outline(QColor(214, 140, 0), 3);
    // A cosmetic pen keeps its width of 3 at any zoom.
    outline.setCosmetic(true);
    mark_->setPen(outline);
    mark_->setBrush(QColor(255, 196, 0, 60));
    mark_->setZValue(1);
    mark_->setVisible(false);
    scene_->addItem(mark_);
    setScene(scene_);
    setInteractive(false);
    setDragMode(QGraphicsView::ScrollHandDrag);
    // Zooming keeps its own anchor: Qt's follows the last mouse move, not the wheel's position.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::AnchorViewCenter);
    setAlignment(Qt::AlignCenter);
    setBackgroundBrush(palette().dark());
    setFocusPolicy(Qt::StrongFocus);
}

void ImageViewer::setPage(const QImage& page)
{
    // The mark goes first: its rectangle is in the former page's pixels and means nothing on the
    // new one.
    showArea({});
    page_ = page;
    item_->setImage(page);
    scene_->setSceneRect(item_->boundingRect());
    fit();
}

void ImageViewer::fit()
{
    fitted_ = true;
    if (page_.isNull()) {
        resetTransform();
        return;
    }
    fitInView(item_, Qt::KeepAspectRatio);
}

void ImageViewer::fitHeight()
{
    if (!page_.isNull()) {
        zoomTo(static_cast<double>(viewport()->height()) / page_.height());
    }
}

void ImageViewer::fitWidth()
{
    if (!page_.isNull()) {
        zoomTo(static_cast<double>(viewport()->width()) / page_.width());
    }
}

void ImageViewer::zoomTo(double wanted)
{
    fitted_ = false;
    // A page 1000 high in a view 800 high gets 0.8. Extreme pages stop at the limits, so they may
    // not fill the view exactly.
    const double applied = std::clamp(wanted, kMinZoom, kMaxZoom);
    setTransform(QTransform::fromScale(applied, applied));
    // Centred across and asked for y 0, the view scrolls up as far as it can, so reading starts at
    // the page's top.
    centerOn(item_->boundingRect().center().x(), 0);
}

void ImageViewer::zoomBy(double factor, const QPoint& viewportPos)
{
    if (page_.isNull()) {
        return;
    }
    // The limit is applied to the resulting zoom, not to the factor: from 15, a step of 1.25 asks
    // for 18.75, stops at 16 and scales by 16 / 15.
    const double wanted = std::clamp(zoom() * factor, kMinZoom, kMaxZoom);
    const double applied = wanted / zoom();
    // Read before scaling, since the same viewport position maps to another page point afterwards.
    const QPointF under = mapToScene(viewportPos);
    fitted_ = false;
    scale(applied, applied);
    // How far the point drifted in the viewport. Adding it to the scroll bars brings the point
    // back, as far as their ranges allow.
    const QPoint moved = mapFromScene(under) - viewportPos;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + moved.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + moved.y());
}

void ImageViewer::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    if (fitted_) {
        fit();
    }
}

void ImageViewer::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    // One notch is 120 units: 240 zooms by 1.25 squared, 1.5625, and -120 by 0.8. Finer wheels
    // send smaller deltas and get a fraction of a step.
    zoomBy(std::pow(kStep, delta / 120.0), event->position().toPoint());
    event->accept();
}

void ImageViewer::keyPressEvent(QKeyEvent* event)
{
    const QPoint centre = viewport()->rect().center();
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: zoomBy(kStep, centre); break;
    case Qt::Key_Minus: zoomBy(1.0 / kStep, centre); break;
    case Qt::Key_0: fit(); break;
    default: QGraphicsView::keyPressEvent(event); return;
    }
    event->accept();
}

void ImageViewer::showArea(const QRect& area)
{
    area_ = area;
    mark_->setVisible(!area.isEmpty());
    if (area.isEmpty()) {
        return;
    }
    // A little room around the words, so the mark does not cover their strokes.
    constexpr int kMargin = 6;
    mark_->setRect(QRectF(area.adjusted(-kMargin, -kMargin, kMargin, kMargin)));
    ensureVisible(mark_, 40, 40);
}

} // namespace tramidoc::ui
