// The program's own version, from the build.
#pragma once

#include <string>

namespace zel {

// The program's title: the about box's, and the caption of message boxes
// that have no title of their own.
inline constexpr const char *programTitle = "Zel Printer Demo";

// major.minor.revision of the build.
std::string versionNumberText();

// "Demo Version " and major.minor.revision, as status bar panel 4 shows it.
std::string demoVersionText();

} // namespace zel
