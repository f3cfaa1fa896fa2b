// Nearest-colour searches of the colour reduction. Both give exactly what a
// scan of the whole table from index 0 gives (the smallest squared distance,
// the lowest index among equals); they only look at fewer entries.
#pragma once

#include "colour_reduction.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kvbmp {

inline std::uint32_t squaredDistance(Colour a, Colour b)
{
    const int blue = int{a.blue} - b.blue;
    const int green = int{a.green} - b.green;
    const int red = int{a.red} - b.red;
    return static_cast<std::uint32_t>(blue * blue + green * green + red * red);
}

// The colour cube cut into cells of 16 levels a side, each cell listing the
// table positions of its colours in ascending order.
class ShrinkingColourSearch
{
public:
    // Indexes entries 0 to `count` - 1 of the table (again after a sort).
    void rebuild(std::span<const ColourCount> table, std::size_t count);

    // Forgets the entry at the highest indexed position.
    void removeLast();

    // Position of the indexed entry nearest to `colour`; the table must be
    // the one indexed, with no entry left.
    std::size_t nearest(std::span<const ColourCount> table, Colour colour) const;

private:
    static constexpr unsigned kCellsPerSide = 16;
    static constexpr unsigned kCellShift = 4;
    static std::size_t cellOf(Colour colour);

    std::vector<std::uint32_t> positions_;  // grouped by cell
    std::vector<std::uint32_t> cellStart_;  // kCellsPerSide^3 + 1 entries
    std::vector<std::uint32_t> cellEnd_;    // shrinks as entries are removed
    std::vector<std::uint16_t> cellOfLast_; // cell of every indexed position
    std::size_t count_ = 0;
};

// Maps pixel colours to a fixed palette. The colour cube is cut into cells of
// 16 levels a side; each cell, when first met, gets the short list of entries
// that can be nearest to some colour inside it. A per-colour memo answers
// repeated colours at once.
class PaletteMatcher
{
public:
    explicit PaletteMatcher(std::span<const ColourCount> palette);

    std::uint8_t nearest(Colour colour);

private:
    static constexpr unsigned kCellsPerSide = 16;
    static constexpr unsigned kCellShift = 4;
    static constexpr std::size_t kMemoSize = std::size_t{1} << 16;

    std::uint8_t search(Colour colour);
    void listCandidates(std::size_t cell, unsigned blueCell, unsigned greenCell, unsigned redCell);

    std::span<const ColourCount> palette_;
    std::vector<std::uint32_t> cellStart_; // 0 until the cell is listed, else start + 1
    std::vector<std::uint16_t> cellLength_;
    std::vector<std::uint8_t> candidates_;
    std::vector<std::uint32_t> memoKey_; // colour + 1, 0 for an empty slot
    std::vector<std::uint8_t> memoIndex_;
    std::vector<int> blues_, greens_, reds_; // the palette's levels, for listing candidates
    std::vector<std::uint32_t> gaps_;
};

} // namespace kvbmp
