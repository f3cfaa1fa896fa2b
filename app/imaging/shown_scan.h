// The scan the scan window shows: how many side image files the last
// conversion made, which of them is shown (the one Print Image prints) and
// the picture size of the last image converted. The TIFF header viewer steps
// through the same value.
#pragma once

#include <cstdint>
#include <string>

namespace zel::imaging {

struct ShownScan
{
    int lSideCount = 0;
    int lSideIndex = 1;     // from 1
    std::string sImageFile; // a name in the image folder; empty while no side is shown
    std::uint32_t lImageWidth = 0;
    std::uint32_t lImageLength = 0;
};

// The side after `index` of `count`, back to 1 after the last.
inline int nextSide(int index, int count)
{
    return index + 1 > count ? 1 : index + 1;
}

} // namespace zel::imaging
