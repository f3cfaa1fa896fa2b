// Letting queued events run while the program waits, without burning a core.
#pragma once

#include "clock.h"

namespace zel {

class EventPump
{
public:
    virtual ~EventPump() = default;

    // Runs the events that are queued now and returns at once.
    virtual void letEventsRun() = 0;

    // Runs queued events, then sleeps until the next event arrives or
    // `atMost` has passed. Polling loops call this so that they never spin.
    virtual void waitForEvents(Milliseconds atMost) = 0;
};

// The pump of the running program: Qt's event queue of the calling thread.
// Without a QCoreApplication it only sleeps.
class QtEventPump final : public EventPump
{
public:
    void letEventsRun() override;
    void waitForEvents(Milliseconds atMost) override;
};

} // namespace zel
