#pragma once

#include "common/clock.h"

namespace tramidoc::test {

// Fixes the process clock at one moment for the test's lifetime.
class FixedClock {
public:
    explicit FixedClock(QDateTime moment) : moment_(std::move(moment))
    {
        Clock::setSource([this] { return moment_; });
    }
    ~FixedClock() { Clock::restore(); }
    Q_DISABLE_COPY_MOVE(FixedClock)

    void set(QDateTime moment) { moment_ = std::move(moment); }
    void advance(qint64 msecs) { moment_ = moment_.addMSecs(msecs); }

private:
    QDateTime moment_;
};

} // namespace tramidoc::test
