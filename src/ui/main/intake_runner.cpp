/*
 * Runs the looks at the intake folder one at a time and reports their results on the window's
 * thread. restart() builds an Intake and its trigger from the settings; the trigger's due signal
 * leads to look(), which runs the pass aside, and lookEnded() tells the trigger how it went and
 * decides whether another look follows. A RunningLook, shared by the intake's opener and the
 * running work, lets the opener borrow the window's thread while a pass is under way.
 */
#include "ui/main/intake_runner.h"

#include "common/error.h"
#include "common/notifier.h"
#include "intake/intake_trigger.h"
#include "session/program_session.h"
#include "ui/shared/work_aside.h"

#include <QScopeGuard>

namespace tramidoc::ui {

// The look of an intake that is running, for its opener to reach the window's thread.
struct RunningLook {
    // Set only during a pass; when null, the opener returns no session.
    AsideWork* work = nullptr;
};

namespace {

constexpr int kAfterSettleMs = 100;

// Connects on the window's thread, what it tells kept for the look's log; brings the session up
// to date on the look's own.
std::unique_ptr<ProgramSession> openThroughWindow(AsideWork& work, const SessionOpener& connect)
{
    std::unique_ptr<ProgramSession> session;
    std::exception_ptr failure;
    CollectedMessages told;
    // The lambda fills the three locals by reference and they are read right after, which relies
    // on onWindow() returning only once it has run.
    work.onWindow([&] {
        const CollectingScope collecting(told);
        try {
            session = connect();
        } catch (...) {
            failure = std::current_exception();
        }
    });
    // Told even when connecting failed, before the exception goes on, so the messages that explain
    // it are not lost.
    told.tell();
    if (failure) {
        std::rethrow_exception(failure);
    }
    if (session) {
        session->bringUpToDate({}, {.searchLists = false, .imageServer = false});
    }
    return session;
}

} // namespace

IntakeRunner::IntakeRunner(SessionOpener connect, QObject* parent)
    : QObject(parent), connect_(std::move(connect))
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
    // An unchanged configuration must not drop a working intake.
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
    // Each intake gets its own look, so a former pass that is still ending cannot clear the new
    // one's pointer.
    runningLook_ = std::make_shared<RunningLook>();
    intake_ =
        std::make_shared<Intake>(std::move(options), [look = runningLook_, connect = connect_] {
            if (look->work == nullptr) {
                return std::unique_ptr<ProgramSession>();
            }
            return openThroughWindow(*look->work, connect);
        });
    trigger_ = std::make_unique<IntakeTrigger>(folder_, interval_);
    connect(trigger_.get(), &IntakeTrigger::due, this, &IntakeRunner::look);
    look();
}

void IntakeRunner::look()
{
    if (!intake_) {
        return;
    }
    // Requests made during a look merge: three of them lead to one more look.
    if (running_) {
        again_ = true;
        return;
    }
    auto pass = std::make_shared<IntakePass>();
    running_ = runThenCallBack(
        this,
        [intake = intake_, look = runningLook_, pass](AsideWork& work) {
            look->work = &work;
            // Runs also when the pass throws, so the opener never sees a pointer to finished work.
            const auto done = qScopeGuard([&look] { look->work = nullptr; });
            *pass = intake->pass();
        },
        [this, pass](const std::exception_ptr& failure) { lookEnded(*pass, failure); });
}

void IntakeRunner::lookEnded(const IntakePass& pass, const std::exception_ptr& failure)
{
    // Cleared first, or the look() below would take this one as still running.
    running_.reset();
    if (failure) {
        QString reason;
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            reason = QString::fromUtf8(e.what());
        } catch (...) {
            reason = QStringLiteral("Error inesperado en la carpeta de entrada");
        }
        // restart() may have removed the trigger while the look ran.
        if (trigger_) {
            trigger_->failed();
        }
        emit lookFailed(reason);
        return;
    }
    if (trigger_) {
        trigger_->succeeded();
    }
    if (!pass.imported.isEmpty()) {
        arrived_ += static_cast<int>(pass.imported.size());
        emit documentsArrived(arrived_, pass.oldest);
    }
    if (again_) {
        again_ = false;
        look();
    } else if (pass.settling && trigger_ && intake_) {
        trigger_->soon(static_cast<int>(intake_->options().settle.count()) + kAfterSettleMs);
    }
}

} // namespace tramidoc::ui
