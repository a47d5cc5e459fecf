#pragma once

#include <QWidget>

class QLabel;

namespace tramidoc::ui {

// The splash `inicio`: the program's picture, its version and the running start-up step.
class Tinicio : public QWidget {
    Q_OBJECT

public:
    explicit Tinicio(QWidget* parent = nullptr);

    // Shows the step at once: start-up keeps the thread busy, so the text is painted here.
    void setStatus(const QString& text);

private:
    QLabel* lblStatus_;
};

} // namespace tramidoc::ui
