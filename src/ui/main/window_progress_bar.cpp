/*
 * Passes progress on to a window's bar while that bar exists; after its deletion the guarded
 * pointer reads null and updates do nothing.
 */
#include "ui/main/window_progress_bar.h"

namespace tramidoc::ui {

int WindowProgressBar::maximum() const
{
    const QProgressBar* bar = bar_.data();
    return bar != nullptr ? bar->maximum() : ProgressBar::maximum();
}

void WindowProgressBar::setValue(int value)
{
    QProgressBar* bar = bar_.data();
    if (bar == nullptr) {
        return;
    }
    bar->setValue(value);
    // With a maximum of 100, 99 shows the bar and 100 hides it.
    bar->setVisible(value < bar->maximum());
}

void WindowProgressBar::refresh()
{
    QProgressBar* bar = bar_.data();
    if (bar != nullptr && bar->isVisible()) {
        bar->repaint();
    }
}

} // namespace tramidoc::ui
