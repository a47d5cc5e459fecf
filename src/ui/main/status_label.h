#pragma once

#include <QLabel>

namespace tramidoc::ui {

// The status line `estado`: narrower than most of its texts, so a click, or Enter or Space once
// it has the focus, shows the whole text.
class StatusLabel final : public QLabel {
    Q_OBJECT

public:
    explicit StatusLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace tramidoc::ui
