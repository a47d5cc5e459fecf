#include "ui/main/intake_runner.h"

#include "common/error.h"
#include "intake/intake_trigger.h"
#include "session/program_session.h"
#include "ui/shared/work_aside.h"

namespace tramidoc::ui {

namespace {

constexpr int kAfterSettleMs = 100;
constexpr int kRetryDelayMs = 5000;

} // namespace

IntakeRunner::IntakeRunner(SessionOpener open, QObject* parent)
    : QObject(parent), open_(std::move(open))
{
    restart();
}

IntakeRunner::~IntakeRunner()
{
    if (running_) {
        running_->cancel();
    }
}

void IntakeRunner::restart()
{
    IntakeOptions options = intakeOptions();
    const int interval = intakeInterval();
    if (options.folder == folder_ && interval == interval_ && (intake_ || folder_.isEmpty())) {
        return;
    }
    folder_ = options.folder;
    interval_ = interval;
    trigger_.reset();
    // A look still running keeps the former intake until it ends.
    intake_.reset();
    if (folder_.isEmpty()) {
        return;
    }
    intake_ = std::make_shared<Intake>(std::move(options), open_);
    trigger_ = std::make_unique<IntakeTrigger>(folder_, interval_);
    connect(trigger_.get(), &IntakeTrigger::due, this, &IntakeRunner::look);
    look();
}

void IntakeRunner::look()
{
    if (!intake_) {
        return;
    }
    if (running_) {
        again_ = true;
        return;
    }
    auto pass = std::make_shared<IntakePass>();
    running_ = runThenCallBack(
        this, [intake = intake_, pass](AsideWork&) { *pass = intake->pass(); },
        [this, pass](const std::exception_ptr& failure) { lookEnded(*pass, failure); });
}

void IntakeRunner::lookEnded(const IntakePass& pass, const std::exception_ptr& failure)
{
    running_.reset();
    if (failure) {
        QString reason;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            reason = QString::fromUtf8(e.what());
        }
        emit lookFailed(reason);
        if (trigger_) {
            trigger_->soon(kRetryDelayMs);
        }
        return;
    }
    if (!pass.imported.isEmpty()) {
        arrived_ += static_cast<int>(pass.imported.size());
        emit documentsArrived(arrived_);
    }
    if (again_) {
        again_ = false;
        look();
    } else if (pass.settling && trigger_ && intake_) {
        trigger_->soon(static_cast<int>(intake_->options().settle.count()) + kAfterSettleMs);
    }
}

} // namespace tramidoc::ui
