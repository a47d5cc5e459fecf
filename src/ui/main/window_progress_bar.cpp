#include "ui/main/window_progress_bar.h"

namespace tramidoc::ui {

int WindowProgressBar::maximum() const
{
    return bar_ ? bar_->maximum() : ProgressBar::maximum();
}

void WindowProgressBar::setValue(int value)
{
    if (!bar_) {
        return;
    }
    bar_->setValue(value);
    bar_->setVisible(value < bar_->maximum());
}

void WindowProgressBar::refresh()
{
    if (bar_ && bar_->isVisible()) {
        bar_->repaint();
    }
}

} // namespace tramidoc::ui
