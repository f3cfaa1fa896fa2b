// The time source every wait of the link measures against. Production uses
// the steady clock; tests use a virtual clock so long waits run at once.
#pragma once

#include <chrono>

namespace zel {

using Milliseconds = std::chrono::milliseconds;
using TimePoint = std::chrono::steady_clock::time_point;

class Clock
{
public:
    virtual ~Clock() = default;
    virtual TimePoint now() const = 0;
};

class SteadyClock final : public Clock
{
public:
    TimePoint now() const override { return std::chrono::steady_clock::now(); }
};

} // namespace zel
