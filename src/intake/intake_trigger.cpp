/*
 * Folder changes, the interval and requests for a look all end in fire(), which emits due() unless
 * a pause is running. The receiver reports back through failed() or succeeded(), which set or lift
 * the pause in heldUntil_.
 */
#include "intake/intake_trigger.h"

#include <algorithm>

namespace tramidoc {

namespace {

// Changes come in bursts (a copy of many files): one look serves them all.
constexpr int kChangeDelayMs = 200;
constexpr int kMillisecondsPerSecond = 1000;

} // namespace

IntakeTrigger::IntakeTrigger(const QString& folder, int intervalSeconds, QObject* parent)
    : QObject(parent)
{
    watcher_.addPath(folder);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &IntakeTrigger::changed);
    interval_.setInterval(intervalSeconds * kMillisecondsPerSecond);
    connect(&interval_, &QTimer::timeout, this, &IntakeTrigger::fire);
    interval_.start();
    soon_.setSingleShot(true);
    soon_.setTimerType(Qt::PreciseTimer); // a coarse timer may end a pause early
    connect(&soon_, &QTimer::timeout, this, &IntakeTrigger::fire);
}

void IntakeTrigger::soon(int ms)
{
    ms = std::max(ms, heldForMs());
    // A sooner look stands and a later one is brought forward. Changes at 0 and 150 ms thus give
    // one look at 200 ms, and a steady stream of them cannot put it off.
    if (!soon_.isActive() || soon_.remainingTime() > ms) {
        soon_.start(ms);
    }
}

std::chrono::milliseconds IntakeTrigger::failed()
{
    std::chrono::milliseconds pause = kFirstPause;
    // Starting from 5 s, the second failure in a row waits 10 s; the seventh would reach 320 s and
    // is cut to 300. The loop stops at the cap, so a long count cannot overflow.
    for (int i = 0; i < failures_ && pause < kLongestPause; ++i) {
        pause *= 2;
    }
    pause = std::min(pause, kLongestPause);
    ++failures_;
    heldUntil_ = std::chrono::steady_clock::now() + pause;
    // Restarts the timer even if a sooner look was set.
    soon_.start(static_cast<int>(pause.count()));
    return pause;
}

void IntakeTrigger::succeeded()
{
    failures_ = 0;
    heldUntil_ = {};
}

int IntakeTrigger::heldForMs() const
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        heldUntil_ - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

void IntakeTrigger::changed()
{
    soon(kChangeDelayMs);
}

void IntakeTrigger::fire()
{
    if (const int held = heldForMs(); held > 0) {
        // Asked for during a pause: the look comes when it ends.
        if (!soon_.isActive() || soon_.remainingTime() > held) {
            soon_.start(held);
        }
        return;
    }
    emit due();
}

} // namespace tramidoc
