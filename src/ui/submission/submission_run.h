#pragma once

#include "customs/submission_batch.h"

#include <QObject>

#include <atomic>
#include <memory>

class QThread;

namespace tramidoc::ui {

class CrossThreadNotifier;

// Runs a submission batch on a thread of its own so that the window keeps painting; its
// messages and questions, and each row's outcome, come to the UI thread.
class SubmissionRun : public QObject {
    Q_OBJECT

public:
    // `batch` must not be touched by anyone else while the run is under way.
    explicit SubmissionRun(tramidoc::SubmissionBatch& batch, QObject* parent = nullptr);
    // Stops a batch still running after its current row and waits for it.
    ~SubmissionRun() override;
    Q_DISABLE_COPY_MOVE(SubmissionRun)

    void start();
    // The batch stops once the row being sent is done.
    void stop() { stopRequested_ = true; }
    [[nodiscard]] bool running() const { return thread_ != nullptr; }
    [[nodiscard]] bool stopRequested() const { return stopRequested_; }

signals:
    // A row's status changed. The batch waits until this has been handled, so a stop asked
    // from here lets no further row leave.
    void rowChanged(int row, const tramidoc::SubmissionRow& outcome);
    // A ticked row's turn is over (`done` of them so far).
    void rowDone(int done);
    void finished(tramidoc::SubmissionBatch::Outcome outcome);

    // The same two, sent from the batch's thread; it waits until they have been handled here.
    void batchRowChanged(int row, const tramidoc::SubmissionRow& outcome, QPrivateSignal);
    void batchRowDone(int done, QPrivateSignal);

private:
    void work();
    void ended();
    void reap();

    tramidoc::SubmissionBatch& batch_;
    QThread* thread_ = nullptr;
    std::unique_ptr<CrossThreadNotifier> forwarding_;
    std::atomic<bool> stopRequested_{false};
    tramidoc::SubmissionBatch::Outcome outcome_ = tramidoc::SubmissionBatch::Outcome::Sent;
    int done_ = 0;
};

} // namespace tramidoc::ui

Q_DECLARE_METATYPE(tramidoc::SubmissionRow)
