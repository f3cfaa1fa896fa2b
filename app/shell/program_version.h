// The program's own title, icon and version.
#pragma once

#include <string>

namespace zel {

// The program's title: the about box's, and the caption of message boxes
// that have no title of their own.
inline constexpr const char *programTitle = "Zel Printer Demo";

// The program's icon: the main window's and the about box's.
inline constexpr const char *programIcon = ":/ZelPrintDemo.png";

// major.minor.revision of the build.
std::string versionNumberText();

// "Demo Version " and major.minor.revision, as status bar panel 4 shows it.
std::string demoVersionText();

} // namespace zel
