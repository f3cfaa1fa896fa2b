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
};

} // namespace zel
