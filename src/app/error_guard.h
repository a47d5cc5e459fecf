#pragma once

#include <QApplication>

namespace tramidoc::app {

// The desktop program's application object: an error raised by an event handler is shown in the
// standard error box, and the program goes on, instead of ending it.
class GuardedApplication final : public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace tramidoc::app
