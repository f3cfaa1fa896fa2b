#include "exit_program_control.h"

#include <cstdio>
#include <cstdlib>

namespace zel {

void ExitProgramControl::endNow()
{
    // Not std::exit: the end may come from inside nested event loops and
    // modal boxes, where running the destructors of statics while windows
    // still exist is not safe.
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}

} // namespace zel
