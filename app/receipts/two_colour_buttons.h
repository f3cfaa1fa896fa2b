// Wires the buttons of the two-colour tab and of the legacy colorization tab
// to their jobs.
#pragma once

#include "kvbmp_loader.h"

#include <string>

namespace zel {

class DemoMain;

struct TwoColourFiles
{
    std::string programFolder; // its Logo folder holds the logo files and the colorization file
    std::string bitmapLibrary = KvBmpBatchReader::defaultLibraryPath();
};

// Connects every button found on `main` by object name; returns how many
// were found.
int attachTwoColourButtons(DemoMain &main, const TwoColourFiles &files);

} // namespace zel
