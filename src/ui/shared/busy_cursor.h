#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace tramidoc::ui {

// Shows the busy cursor for its lifetime, so an exception cannot leave it on.
class BusyCursor {
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    Q_DISABLE_COPY_MOVE(BusyCursor)
};

} // namespace tramidoc::ui
