// Where the scan window puts a side image: 9.2 twips across per pixel and 8
// twips down per row, centred across the window. Sizes in twips, the window's
// own unit (shell/window_units.h).
#pragma once

#include <cstdint>

namespace zel::imaging {

struct TwipsBox
{
    double left = 0;
    double width = 0;
    double height = 0;
};

// The picture box for an image of width x length pixels in a window
// windowWidth twips wide. The free width is rounded to whole twips (half to
// even, as the window's unit conversion does) before it is halved.
TwipsBox displayRect(double windowWidth, std::uint32_t width, std::uint32_t length);

} // namespace zel::imaging
