/*
 * Drives virtual time: scheduled actions sit in a multimap ordered by due time, and advanceTo runs
 * each one due in that order. The pump's waits jump the clock straight to the next action or to
 * the end of the wait, whichever comes first.
 */
#include "virtual_time.h"

#include <stdexcept>

namespace zel::testing {

void VirtualClock::after(Milliseconds delay, std::function<void()> action)
{
    actions_.emplace(now_ + delay, std::move(action));
}

void VirtualClock::advanceTo(TimePoint time)
{
    // Each action is moved out and erased before it runs, so it may schedule more; one with zero
    // delay is already due and runs in this same call.
    while (!actions_.empty() && actions_.begin()->first <= time) {
        auto next = actions_.begin();
        if (next->first > now_)
            now_ = next->first;
        auto action = std::move(next->second);
        actions_.erase(next);
        action();
    }
    if (time > now_)
        now_ = time;
}

TimePoint VirtualClock::nextActionBefore(TimePoint limit) const
{
    if (!actions_.empty() && actions_.begin()->first < limit)
        return actions_.begin()->first;
    return limit;
}

void VirtualEventPump::letEventsRun()
{
    clock_.advanceTo(clock_.now());
}

void VirtualEventPump::waitForEvents(Milliseconds atMost)
{
    ++sleeps_;
    // A test whose condition never comes true would otherwise loop for ever.
    if (sleeps_ > 10'000'000)
        throw std::runtime_error("virtual event pump: the wait never ended");
    // A negative wait counts as zero.
    clock_.advanceTo(clock_.nextActionBefore(clock_.now() + std::max(atMost, Milliseconds{0})));
}

} // namespace zel::testing
