#include "intake/intake_trigger.h"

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
    connect(&interval_, &QTimer::timeout, this, &IntakeTrigger::due);
    interval_.start();
    soon_.setSingleShot(true);
    connect(&soon_, &QTimer::timeout, this, &IntakeTrigger::due);
}

void IntakeTrigger::soon(int ms)
{
    if (!soon_.isActive() || soon_.remainingTime() > ms) {
        soon_.start(ms);
    }
}

void IntakeTrigger::changed()
{
    soon(kChangeDelayMs);
}

} // namespace tramidoc
