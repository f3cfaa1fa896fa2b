// The hourglass: the visible sign of the program-wide busy state.
#pragma once

#include <cstdint>

namespace zel {

class BusyPointer
{
public:
    virtual ~BusyPointer() = default;
    // Holds the busy state once more and shows the hourglass.
    virtual void showHourglass() = 0;
    // Releases one hold; the arrow comes back when none is left.
    virtual void showArrow() = 0;
    // A job or a wait holds the busy state.
    virtual bool busy() const = 0;
    // Numbers the spells of the busy state: each hold taken while it was
    // free begins a new one, so a job and the handlers that run inside its
    // waits share one.
    virtual std::uint64_t spell() const = 0;
};

// Shows the hourglass for as long as it lives, so a failure on the way
// cannot leave the program busy.
class HourglassHold
{
public:
    explicit HourglassHold(BusyPointer &busy) : busy_(busy) { busy_.showHourglass(); }
    ~HourglassHold() { busy_.showArrow(); }
    HourglassHold(const HourglassHold &) = delete;
    HourglassHold &operator=(const HourglassHold &) = delete;

private:
    BusyPointer &busy_;
};

} // namespace zel
