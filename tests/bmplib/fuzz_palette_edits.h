// The in-place edits as the fuzz targets pick and call them.
#pragma once

#include "KvBmp.h"

#include <cstdint>

namespace zel::test {

enum PaletteEdit {
    kCleanBMP,
    kColorSwap,
    kDitheredColorSwap,
    kFlash,
    kMergeBandW,
    kMergeColors,
    kMergePixels,
    kPaletteEdits
};

struct EditArguments
{
    std::uint32_t colour = 0;    // the colour every edit but CleanBMP and MergeBandW looks for
    std::uint32_t newColour = 0; // ColorSwap
    std::uint32_t pattern = 0;   // DitheredColorSwap
    std::int32_t select = 0;     // DitheredColorSwap
    std::uint32_t limit = 0;     // MergeColors
};

inline std::int32_t runPaletteEdit(int edit, const char *path, const EditArguments &arguments)
{
    switch (edit) {
    case kCleanBMP:
        return CleanBMP(path);
    case kColorSwap:
        return ColorSwap(path, arguments.colour, arguments.newColour);
    case kDitheredColorSwap:
        return DitheredColorSwap(path, arguments.colour, arguments.pattern, arguments.select);
    case kFlash:
        return Flash(path, arguments.colour);
    case kMergeBandW:
        return MergeBandW(path);
    case kMergeColors:
        return MergeColors(path, arguments.colour, arguments.limit);
    default:
        return MergePixels(path, arguments.colour);
    }
}

} // namespace zel::test
