// Ending the running program at once, from wherever it is (a failure box
// during start-up, a wait inside a job, the Exit button).
#pragma once

#include "link/program_control.h"

namespace zel {

class ExitProgramControl final : public ProgramControl
{
public:
    // The settings store writes each change through at once, so nothing is
    // left to save; open files and sockets are closed by the system, and the
    // printer sees its connection close.
    [[noreturn]] void endNow() override;
};

} // namespace zel
