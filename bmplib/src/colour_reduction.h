// Internals of the reduction of 24-bit pictures to 8 bits: the colour table
// entry with its pixel count and the two sorts that order the table by
// frequency.
#pragma once

#include "bitmap_view.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace kvbmp {

// One colour of the picture and how many sampled pixels show it.
struct ColourCount
{
    Colour colour;
    std::uint8_t zero = 0;
    std::uint32_t count = 0;
};

// Sorts entries first through last (both included) by count, highest first.
// `depth` is the depth of the calling sort: 0 for an outermost call. Kept per
// call rather than in shared state, so conversions may run side by side.
void SortColors(std::span<ColourCount> table, std::int64_t first, std::int64_t last, int depth = 0);

// The same order by exchanging neighbours; equal counts keep their order.
void BubbleSortColors(std::span<ColourCount> table, std::int64_t first, std::int64_t last);

} // namespace kvbmp
