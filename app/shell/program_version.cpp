/*
 * Formats the build's version macros as text, for example 1, 2, 3 as "1.2.3" and "Demo Version
 * 1.2.3".
 */
#include "program_version.h"

namespace zel {

std::string versionNumberText()
{
    return std::to_string(ZEL_VERSION_MAJOR) + "." + std::to_string(ZEL_VERSION_MINOR) + "." +
           std::to_string(ZEL_VERSION_PATCH);
}

std::string demoVersionText()
{
    return "Demo Version " + versionNumberText();
}

} // namespace zel
