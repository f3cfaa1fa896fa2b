// The program's own version, from the build.
#pragma once

#include <string>

namespace zel {

// "Demo Version " and major.minor.revision, as status bar panel 4 shows it.
std::string demoVersionText();

} // namespace zel
