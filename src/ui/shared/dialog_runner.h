#pragma once

#include <QDialog>

#include <functional>

namespace tramidoc::ui {

// Shows a dialog and gives its result; modal by default, tests drive the dialog instead.
using DialogRunner = std::function<int(QDialog&)>;

// The program's runner: the dialog's own modal loop.
inline int execDialog(QDialog& dialog)
{
    return dialog.exec();
}

} // namespace tramidoc::ui
