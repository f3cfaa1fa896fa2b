// An event pump for tests against real sockets on 127.0.0.1 in virtual time:
// a wait lets the sockets' events run until `settled` holds (the connection
// stands, an answer came), then moves the clock over the whole wait, so the
// link's long waits cost no real time.
#pragma once

#include "link/event_pump.h"
#include "virtual_time.h"

#include <chrono>
#include <functional>

namespace zel::testing {

class LoopbackPump final : public EventPump
{
public:
    explicit LoopbackPump(VirtualClock &clock) : clock_(clock) {}

    std::function<bool()> settled = [] { return true; };

    void letEventsRun() override { qt_.letEventsRun(); }
    void waitForEvents(Milliseconds atMost) override
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do
            qt_.waitForEvents(Milliseconds{5});
        while (!settled() && std::chrono::steady_clock::now() < giveUp);
        clock_.advance(atMost);
    }

private:
    VirtualClock &clock_;
    QtEventPump qt_;
};

} // namespace zel::testing
