// Internals of the palette and pixel edits that tests reach directly.
#pragma once

#include "bitmap_view.h"

namespace kvbmp {

// The first unmarked palette entry that no pixel uses, or -1 when there is
// none (also for a bitmap without a palette).
int FindFreePaletteEntry(const BitmapView &bitmap);

} // namespace kvbmp
