#pragma once

#include <QDateTime>

#include <functional>

namespace tramidoc {

// The process's source of "now": local time, replaceable so that tests fix the moment.
class Clock {
public:
    using Source = std::function<QDateTime()>;

    static QDateTime now();
    static QDate today() { return now().date(); }

    // Replaces the source until the returned guard is reset by `restore`; an empty source means
    // the system clock.
    static void setSource(Source source);
    static void restore() { setSource({}); }
};

} // namespace tramidoc
