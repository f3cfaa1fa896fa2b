/*
 * Computes the centred picture box in twips from a pixel size and window width.
 */
#include "display_rule.h"

#include <cmath>

namespace zel::imaging {

TwipsBox displayRect(double windowWidth, std::uint32_t width, std::uint32_t length)
{
    const double boxWidth = 9.2 * width;
    return {std::nearbyint(windowWidth - boxWidth) / 2, boxWidth, 8.0 * length};
}

} // namespace zel::imaging
