// Ending the program at once (Cancel in a link failure box, Exit).
#pragma once

namespace zel {

class ProgramControl
{
public:
    virtual ~ProgramControl() = default;
    // Saves the settings and ends the process; the running program never
    // returns from it. Test doubles throw instead.
    virtual void endNow() = 0;
};

} // namespace zel
