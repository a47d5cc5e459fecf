#include "ui/shared/run_aside.h"

#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>

namespace tramidoc::ui {

void runAside(const std::function<void()>& work)
{
    std::exception_ptr failure;
    const std::unique_ptr<QThread> worker(QThread::create([&work, &failure] {
        // An exception must not leave a thread: it is raised again here once the thread ended.
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    QTimer starter;
    starter.setSingleShot(true);
    QObject::connect(&starter, &QTimer::timeout, worker.get(), [&worker] { worker->start(); });
    starter.start(0);
    loop.exec();
    worker->wait();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace tramidoc::ui
