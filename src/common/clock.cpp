/*
 * Gives the current moment from one replaceable function shared by the whole process, or from the
 * system clock when none is set.
 */
#include "common/clock.h"

namespace tramidoc {

namespace {
Clock::Source& source()
{
    static Clock::Source current;
    return current;
}
} // namespace

QDateTime Clock::now()
{
    const auto& current = source();
    return current ? current() : QDateTime::currentDateTime();
}

void Clock::setSource(Source newSource)
{
    source() = std::move(newSource);
}

} // namespace tramidoc
