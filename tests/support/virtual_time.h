// Virtual time for tests: a clock that moves only when the pump sleeps, and
// actions scheduled on it (a reply arriving, a line changing), so waits of
// many seconds run at once and always the same way.
#pragma once

#include "link/clock.h"
#include "link/event_pump.h"

#include <functional>
#include <map>

namespace zel::testing {

class VirtualClock final : public Clock
{
public:
    TimePoint now() const override { return now_; }
    // Time since the clock was made, the measure tests assert on.
    Milliseconds elapsed() const { return std::chrono::duration_cast<Milliseconds>(now_ - TimePoint{}); }

    // Runs `action` when the clock reaches now + delay (in the next pump call
    // that reaches that time).
    void after(Milliseconds delay, std::function<void()> action);
    // Moves the clock to `time` (never back) and runs the actions due by then,
    // in time order.
    void advanceTo(TimePoint time);
    void advance(Milliseconds delay) { advanceTo(now_ + delay); }
    // The time of the earliest pending action, or `limit` when none is earlier.
    TimePoint nextActionBefore(TimePoint limit) const;

private:
    void runDue();

    TimePoint now_{};
    std::multimap<TimePoint, std::function<void()>> actions_;
};

class VirtualEventPump final : public EventPump
{
public:
    explicit VirtualEventPump(VirtualClock &clock) : clock_(clock) {}

    // Runs the actions due now.
    void letEventsRun() override;
    // Sleeps `atMost` of virtual time, or less when an action comes earlier.
    void waitForEvents(Milliseconds atMost) override;

    int sleeps() const { return sleeps_; }

private:
    VirtualClock &clock_;
    int sleeps_ = 0;
};

} // namespace zel::testing
