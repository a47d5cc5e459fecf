#pragma once

#include <QString>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace tramidoc {
class CollectedMessages;
}

namespace tramidoc::ui {

class AsideRelay;

// One piece of window work running on a thread of its own: what the work sees (progress, a
// request to stop, a short call on the window's thread) and what the window keeps to stop it.
class AsideWork {
public:
    AsideWork();
    ~AsideWork();
    Q_DISABLE_COPY_MOVE(AsideWork)

    // The person asked to stop; the work ends at its next safe point.
    [[nodiscard]] bool cancelled() const { return cancelled_; }
    void cancel() { cancelled_ = true; }
    [[nodiscard]] bool running() const { return running_; }

    // Steps of the work for its progress box; a maximum of 0 shows a busy bar.
    void setMaximum(int maximum) { maximum_ = maximum; }
    void setValue(int value) { value_ = value; }
    [[nodiscard]] int maximum() const { return maximum_; }
    [[nodiscard]] int value() const { return value_; }

    // Runs `call` on the thread of the window that started the work and waits until it has
    // run; once that window is gone it runs nothing and returns at once.
    void onWindow(const std::function<void()>& call);

private:
    friend class AsideRun;

    std::atomic<bool> cancelled_{false};
    std::atomic<bool> running_{false};
    std::atomic<int> maximum_{0};
    std::atomic<int> value_{0};
    std::unique_ptr<AsideRelay> relay_;
};

// The progress box of work the window waits for.
struct WaitBox {
    // The box's text; none: no box, the busy cursor only.
    QString text{};
    // The box offers "Cancelar", which asks the work to stop.
    bool cancellable = false;
    // A short job shows no box: it appears only once the work has taken this long.
    int showAfterMs = 0;
    QString objectName{};
    // Messages the work tells are kept here for the caller instead of shown.
    CollectedMessages* collect = nullptr;
};

// Runs `work` on a thread of its own and waits for it: the windows keep painting, user input
// reaches only the progress box, the busy cursor shows. Answers false when the person asked
// to stop (what the work raised on its way out is then dropped); else raises what the work
// raised. The work starts from the event loop, so events already queued are served before it.
bool runAndWait(QWidget* parent, const WaitBox& box, const std::function<void(AsideWork&)>& work);

// Runs `work` on a thread of its own and returns at once; `done` is called on the thread of
// `context` once the work has ended, with what it raised (null when it ran through). When
// `context` is destroyed first, `done` is never called. The caller keeps the result to cancel.
std::shared_ptr<AsideWork> runThenCallBack(QObject* context, std::function<void(AsideWork&)> work,
                                           std::function<void(std::exception_ptr)> done);

} // namespace tramidoc::ui
