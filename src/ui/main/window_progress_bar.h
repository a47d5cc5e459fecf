#pragma once

#include "common/progress.h"

#include <QPointer>
#include <QProgressBar>

namespace tramidoc::ui {

// The main window's bar `barra` as the document record's progress bar: shown while work is
// under way, hidden again once it reaches the end.
class WindowProgressBar final : public ProgressBar {
public:
    explicit WindowProgressBar(QProgressBar* bar) : bar_(bar) {}

    [[nodiscard]] int maximum() const override;
    void setValue(int value) override;
    void refresh() override;

private:
    // The record outlives the window.
    QPointer<QProgressBar> bar_;
};

} // namespace tramidoc::ui
