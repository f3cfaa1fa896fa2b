// A bitmap file held for the length of one call: opened with the function's
// access and sharing, read whole, checked, and written back on release.
#pragma once

#include "bitmap_view.h"
#include "file_access.h"

#include <cstdint>

namespace kvbmp {

class BitmapFile
{
public:
    // Opens and reads the file: KVBMP_DONE, KVBMP_OPEN_FAILED or KVBMP_MAP_FAILED.
    std::int32_t open(const char *path, Access access, Sharing sharing);
    // open(), then BitmapView::parse(): adds KVBMP_NOT_USABLE.
    std::int32_t open(const char *path, Access access, Sharing sharing, BitmapKind kind);

    BitmapView &bitmap() { return bitmap_; }
    std::span<std::uint8_t> bytes() { return mapping_.bytes(); }
    File &file() { return file_; }

    // Writes changes back and closes; false when a write or the close failed.
    // The destructor does the same for a caller that has no use for the answer.
    bool release();

private:
    // Declared in this order so the view is released before the file closes.
    File file_;
    FileView mapping_;
    BitmapView bitmap_;
};

} // namespace kvbmp
