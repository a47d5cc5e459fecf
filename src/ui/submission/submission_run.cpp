/*
 * Moves a submission batch onto a worker thread and relays its progress to the thread that owns
 * this object. start() resets the state and launches work(), whose callbacks emit private signals
 * that block the worker until they are handled. When the thread finishes, ended() reaps it and
 * reports the outcome.
 */
#include "ui/submission/submission_run.h"

#include "ui/shared/command_guard.h"
#include "ui/shared/cross_thread_notifier.h"

#include <QCoreApplication>
#include <QThread>

namespace tramidoc::ui {

SubmissionRun::SubmissionRun(tramidoc::SubmissionBatch& batch, QObject* parent)
    : QObject(parent), batch_(batch)
{
    // A blocking queued connection deadlocks if sender and receiver share a thread, so these two
    // signals may only be emitted from work().
    connect(this, &SubmissionRun::batchRowChanged, this, &SubmissionRun::rowChanged,
            Qt::BlockingQueuedConnection);
    connect(this, &SubmissionRun::batchRowDone, this, &SubmissionRun::rowDone,
            Qt::BlockingQueuedConnection);
}

SubmissionRun::~SubmissionRun()
{
    if (thread_ == nullptr) {
        return;
    }
    stop();
    // Whoever listened may be half gone; the batch may be waiting for this thread to show a
    // status or a box.
    disconnect(this, nullptr, nullptr, nullptr);
    disconnect(thread_, nullptr, this, nullptr);
    while (!thread_->wait(QDeadlineTimer(20))) {
        QCoreApplication::processEvents();
    }
    reap();
}

void SubmissionRun::start()
{
    if (thread_ != nullptr) {
        return;
    }
    done_ = 0;
    stopRequested_ = false;
    outcome_ = tramidoc::SubmissionBatch::Outcome::Sent;
    // Made before the thread and dropped by reap() after it, so it spans the whole batch.
    forwarding_ = std::make_unique<CrossThreadNotifier>();
    thread_ = QThread::create([this] { work(); });
    connect(thread_, &QThread::finished, this, &SubmissionRun::ended);
    thread_->start();
}

void SubmissionRun::work()
{
    // Runs on the batch's thread: what it tells the window goes through blocking signals.
    runCommand([this] {
        outcome_ = batch_.enviarClick(
            [this](int row, const SubmissionRow& outcome) {
                emit batchRowChanged(row, outcome, QPrivateSignal());
            },
            [this](int) {
                emit batchRowDone(++done_, QPrivateSignal());
                return !stopRequested_;
            });
    });
}

void SubmissionRun::ended()
{
    if (thread_ != nullptr) {
        // Reaping first makes running() false by the time listeners of finished() are called.
        reap();
        emit finished(outcome_);
    }
}

void SubmissionRun::reap()
{
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    forwarding_.reset();
}

} // namespace tramidoc::ui
