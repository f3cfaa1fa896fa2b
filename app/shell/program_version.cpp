#include "program_version.h"

namespace zel {

std::string demoVersionText()
{
    return "Demo Version " + std::to_string(ZEL_VERSION_MAJOR) + "." + std::to_string(ZEL_VERSION_MINOR) +
           "." + std::to_string(ZEL_VERSION_PATCH);
}

} // namespace zel
