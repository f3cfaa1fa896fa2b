// Waiting in real time, with events running, until a condition holds.
#pragma once

#include "link/event_pump.h"

#include <chrono>
#include <functional>

namespace zel::testing {

// True when `condition` held before `limit` passed.
inline bool waitUntil(EventPump &pump, const std::function<bool()> &condition, Milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        pump.waitForEvents(Milliseconds{10});
    }
    return true;
}

} // namespace zel::testing
