// A bitmap file held for the length of one call: opened with the function's
// access and sharing, read up to the end of its picture (or only its headers),
// checked, and written back on release when the function edits it.
#pragma once

#include "bitmap_view.h"
#include "file_access.h"

#include <cstdint>

namespace kvbmp {

class BitmapFile
{
public:
    // Opens the file, checks its headers, then reads it up to the end of its
    // pixel rows and parses it: KVBMP_DONE, KVBMP_OPEN_FAILED,
    // KVBMP_MAP_FAILED or KVBMP_NOT_USABLE. A file the headers refuse gives
    // KVBMP_NOT_USABLE without being read, so it never runs out of memory;
    // bytes after the picture are neither read nor written. Changes made in
    // the view reach the file only when `changes` says so.
    std::int32_t open(const char *path, Access access, Sharing sharing, BitmapKind kind, Changes changes);

    // Opens the file and reads no more than its headers, for questions they
    // answer: KVBMP_DONE, KVBMP_OPEN_FAILED or KVBMP_MAP_FAILED. bytes() then
    // holds the start of the file and file().size() its size.
    std::int32_t openHeaders(const char *path, Access access, Sharing sharing);

    BitmapView &bitmap() { return bitmap_; }
    std::span<std::uint8_t> bytes() { return mapping_.bytes(); }
    File &file() { return file_; }

    // Writes changes back and closes; false when a write or the close failed.
    // The destructor does the same for a caller that has no use for the answer.
    bool release();

private:
    std::int32_t openFile(const char *path, Access access, Sharing sharing);

    // Declared in this order so the view is released before the file closes.
    File file_;
    FileView mapping_;
    BitmapView bitmap_;
};

} // namespace kvbmp
