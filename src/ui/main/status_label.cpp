/*
 * Turns a left click or an activating key on a label into the `clicked` signal.
 */
#include "ui/main/status_label.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace tramidoc::ui {

StatusLabel::StatusLabel(QWidget* parent) : QLabel(parent)
{
    setFocusPolicy(Qt::TabFocus);
}

void StatusLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing the button outside the label cancels the click, as on a push button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QLabel::mouseReleaseEvent(event);
}

void StatusLabel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        emit clicked();
        // Not passed on, so the key does nothing further.
        return;
    }
    QLabel::keyPressEvent(event);
}

} // namespace tramidoc::ui
