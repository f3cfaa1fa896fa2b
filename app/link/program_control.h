// Ending the program at once (Cancel in a link failure box, Exit).
#pragma once

namespace zel {

class ProgramControl
{
public:
    virtual ~ProgramControl() = default;
    // Ends the process at once; the running program never returns from it.
    // Nothing is saved here: the settings store has written every change
    // already. Test doubles throw instead.
    virtual void endNow() = 0;
};

// What test doubles of endNow throw, or derive from, in place of ending the
// process. The job frame passes it on, where it turns every other thrown
// value into a box: the real end never comes back to a job at all.
struct ProgramEnding
{
};

} // namespace zel
