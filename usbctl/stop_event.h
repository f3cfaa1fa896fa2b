// A manual-reset event that a waiting read watches beside its device: set,
// it stays set (and ends every wait on it) until it is cleared.
#pragma once

#include <chrono>

namespace zel::usb {

class StopEvent
{
public:
    StopEvent(); // clear; throws std::system_error when the system has no event left
    ~StopEvent();
    StopEvent(const StopEvent &) = delete;
    StopEvent &operator=(const StopEvent &) = delete;

    void set();
    void clear();
    bool isSet() const;
    // Waits until the event is set or the time is up; true when set.
    bool waitFor(std::chrono::milliseconds timeout) const;
    // Readable while the event is set, for poll().
    int descriptor() const { return descriptor_; }

private:
    int descriptor_ = -1;
};

// Pauses of the port and its reader. The pause ends early when the stop
// event is set, so that closing the port never waits for a pause to run out.
class Sleeper
{
public:
    virtual ~Sleeper() = default;
    virtual void sleep(std::chrono::milliseconds duration, const StopEvent &stop) = 0;
};

class RealSleeper final : public Sleeper
{
public:
    void sleep(std::chrono::milliseconds duration, const StopEvent &stop) override { stop.waitFor(duration); }
};

} // namespace zel::usb
