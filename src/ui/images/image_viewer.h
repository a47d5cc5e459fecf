#pragma once

#include <QGraphicsView>
#include <QImage>

class QGraphicsScene;

namespace tramidoc::ui {

class PageItem;

// Shows one page: fitted to the view until the person zooms with the wheel (around the cursor)
// or the keys (+, -, 0 fits again); dragging with the mouse scrolls.
class ImageViewer : public QGraphicsView {
    Q_OBJECT

public:
    explicit ImageViewer(QWidget* parent = nullptr);

    // Replaces the page (a null image empties the view) and fits it.
    void setPage(const QImage& page);
    [[nodiscard]] const QImage& page() const { return page_; }
    // The page's size on screen against its own.
    [[nodiscard]] double zoom() const { return transform().m11(); }
    // Whether the page follows the view's size.
    [[nodiscard]] bool fitted() const { return fitted_; }
    void fit();
    // Zooms so that the page's height, or its width, fills the view; scrolling shows the rest.
    void fitHeight();
    void fitWidth();
    // Zooms by `factor` keeping the page point under `viewportPos` in place.
    void zoomBy(double factor, const QPoint& viewportPos);
    // Marks an area of the page, in its pixels, and scrolls it into view; an empty area takes
    // the mark away, as a new page does.
    void showArea(const QRect& area);
    [[nodiscard]] QRect shownArea() const { return area_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void zoomTo(double wanted);

    QGraphicsScene* scene_;
    PageItem* item_;
    QGraphicsRectItem* mark_;
    QRect area_;
    QImage page_;
    bool fitted_ = true;
};

} // namespace tramidoc::ui
