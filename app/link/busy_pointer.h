// The hourglass: the visible sign of the program-wide busy state.
#pragma once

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
