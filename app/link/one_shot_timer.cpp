/*
 * Keeps a one-shot timer as a running flag plus a deadline read from the Clock, so the timer stops
 * by itself once the clock passes the deadline, with no timer event. waitUntilStopped polls that
 * state, sleeping through the EventPump for at most the time left.
 */
#include "one_shot_timer.h"

#include <algorithm>

namespace zel {

OneShotTimer::OneShotTimer(const Clock &clock, std::int32_t intervalMs) : clock_(clock), interval_(intervalMs)
{}

void OneShotTimer::setInterval(std::int32_t ms)
{
    interval_ = std::max<std::int32_t>(ms, 0);
    if (Enabled())
        deadline_ = clock_.now() + Milliseconds{interval_};
}

bool OneShotTimer::Enabled() const
{
    return running_ && clock_.now() < deadline_;
}

void OneShotTimer::setEnabled(bool enabled)
{
    if (enabled && !Enabled())
        deadline_ = clock_.now() + Milliseconds{interval_};
    running_ = enabled;
}

void OneShotTimer::restart(std::int32_t ms)
{
    setEnabled(false);
    setInterval(ms);
    setEnabled(true);
}

Milliseconds OneShotTimer::remaining() const
{
    if (!Enabled())
        return Milliseconds{0};
    // Rounding up keeps a sub-millisecond remainder from becoming a zero wait, which would run
    // events without sleeping.
    return std::chrono::ceil<Milliseconds>(deadline_ - clock_.now());
}

void waitUntilStopped(const OneShotTimer &timer, EventPump &pump)
{
    while (timer.Enabled())
        pump.waitForEvents(timer.remaining());
}

} // namespace zel
