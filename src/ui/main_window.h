#pragma once

#include <QMainWindow>

namespace tramidoc::ui {

// The main window: folder tree, image lists and preview.
class TPrincipal : public QMainWindow {
    Q_OBJECT

public:
    explicit TPrincipal(QWidget* parent = nullptr);
};

} // namespace tramidoc::ui
