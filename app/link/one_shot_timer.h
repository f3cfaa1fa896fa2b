// A one-shot time-out timer with the behaviour of the main window's Timer1:
// set the interval, enable it, and it disables itself when the interval has
// passed. Its deadline is read from a Clock, so no timer event is needed and
// tests can run long waits in virtual time.
#pragma once

#include "clock.h"
#include "event_pump.h"

#include <cstdint>

namespace zel {

class OneShotTimer
{
public:
    explicit OneShotTimer(const Clock &clock, std::int32_t intervalMs = 1000);

    std::int32_t Interval() const { return interval_; }
    // A new interval restarts a running timer, as a timer control does.
    void setInterval(std::int32_t ms);

    // False once the interval has passed since it was enabled, or after
    // setEnabled(false).
    bool Enabled() const;
    // Enabling a stopped timer starts its interval; enabling a running one
    // changes nothing.
    void setEnabled(bool enabled);
    // Starts an interval of `ms` anew, whether it was running or not.
    void restart(std::int32_t ms);

    // Time left until the tick, zero when stopped.
    Milliseconds remaining() const;

private:
    const Clock &clock_;
    std::int32_t interval_;
    bool running_ = false;
    TimePoint deadline_{};
};

// Waits, letting events run, until the timer has stopped.
void waitUntilStopped(const OneShotTimer &timer, EventPump &pump);

} // namespace zel
