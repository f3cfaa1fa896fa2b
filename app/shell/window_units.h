// The unit the window layouts are given in: twips, 15 to a screen pixel.
#pragma once

#include <cmath>

namespace zel {

inline constexpr double twipsPerPixel = 15.0;

// The nearest whole pixel.
inline int twipsToPixels(double twips)
{
    return static_cast<int>(std::lround(twips / twipsPerPixel));
}

} // namespace zel
