// Wires the buttons of the two-colour tab and of the legacy colorization tab
// to their jobs.
#pragma once

#include "kvbmp_loader.h"

#include <string>

namespace zel {

class DemoMain;

// Connects every button found on `main` by object name; returns how many
// were found. The logo files and the colorization file come from the Logo
// folder of the window's program folder; the batch readers from the bitmap
// library at `bitmapLibrary`.
int attachTwoColourButtons(DemoMain &main,
                           const std::string &bitmapLibrary = KvBmpBatchReader::defaultLibraryPath());

} // namespace zel
