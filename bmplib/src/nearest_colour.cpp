/*
 * Two nearest-colour searches over a cube of 16 × 16 × 16 colour cells. ShrinkingColourSearch
 * sorts table positions into cells with a counting sort in rebuild(). removeLast() then drops
 * positions from the top, one at a time, by shortening a cell. nearest() visits rings of cells
 * outward from the colour's own cell and stops once no farther ring can hold a nearer entry.
 * PaletteMatcher lists, the first time a cell is met, the palette entries that could be nearest to
 * some colour in it, and keeps each answer in a hashed memo.
 */
#include "nearest_colour.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace kvbmp {

namespace {

// Squared distance from a level to the nearest level of [low, high].
std::uint32_t gapSquared(int level, int low, int high)
{
    // Zero when the level lies inside the range; for example level 40 and range [16, 31] give a
    // gap of 9, so 81.
    const int gap = std::max({low - level, level - high, 0});
    return static_cast<std::uint32_t>(gap * gap);
}

// Squared distance from a level to the farthest level of [low, high].
std::uint32_t reachSquared(int level, int low, int high)
{
    // The same level 40 and range [16, 31] give max(24, 9) = 24, so 576.
    const int reach = std::max(level - low, high - level);
    return static_cast<std::uint32_t>(reach * reach);
}

} // namespace

std::size_t ShrinkingColourSearch::cellOf(Colour colour)
{
    // Blue is the slowest axis: blue 255, green 0, red 17 give 15 * 256 + 0 + 1 = 3841.
    return (std::size_t{colour.blue} >> kCellShift) * kCellsPerSide * kCellsPerSide +
           (std::size_t{colour.green} >> kCellShift) * kCellsPerSide +
           (std::size_t{colour.red} >> kCellShift);
}

void ShrinkingColourSearch::rebuild(std::span<const ColourCount> table, std::size_t count)
{
    constexpr std::size_t cells = kCellsPerSide * kCellsPerSide * kCellsPerSide;
    count_ = count;
    // Each count is stored one slot ahead, so the running sum below leaves in cellStart_[c] the
    // first slot of cell c. The extra last entry ends up holding `count`.
    cellStart_.assign(cells + 1, 0);
    cellOfLast_.resize(count);
    for (std::size_t position = 0; position < count; ++position) {
        cellOfLast_[position] = static_cast<std::uint16_t>(cellOf(table[position].colour));
        ++cellStart_[cellOfLast_[position] + 1];
    }
    for (std::size_t cell = 0; cell < cells; ++cell)
        cellStart_[cell + 1] += cellStart_[cell];
    // Used as a write cursor, so after the fill each entry is its cell's end.
    cellEnd_.assign(cellStart_.begin(), cellStart_.end() - 1);
    positions_.resize(count);
    // Filled in ascending position order, so the highest position of a cell is its last.
    for (std::size_t position = 0; position < count; ++position)
        positions_[cellEnd_[cellOfLast_[position]]++] = static_cast<std::uint32_t>(position);
}

void ShrinkingColourSearch::removeLast()
{
    if (count_ == 0)
        return;
    --count_;
    // The highest position was stored last in its cell, so pulling that cell's end back by one
    // drops exactly that position. This holds only while the table is unchanged since rebuild().
    --cellEnd_[cellOfLast_[count_]];
}

std::size_t ShrinkingColourSearch::nearest(std::span<const ColourCount> table, Colour colour) const
{
    const int blue = colour.blue;
    const int green = colour.green;
    const int red = colour.red;
    const int blueCell = blue >> kCellShift;
    const int greenCell = green >> kCellShift;
    const int redCell = red >> kCellShift;
    constexpr int side = kCellsPerSide;
    constexpr int cellSize = 1 << kCellShift;

    std::uint32_t best = std::numeric_limits<std::uint32_t>::max();
    std::size_t bestPosition = 0;
    for (int ring = 0; ring < side; ++ring) {
        // Every cell of this ring lies at least (ring - 1) whole cells away on some axis.
        if (ring > 1) {
            // For example ring 3 with cells of 16 gives (2 * 16)^2 = 1024. An equal bound does not
            // stop the search, because an entry at the same distance with a lower position may
            // still lie further out.
            const auto bound = static_cast<std::uint32_t>((ring - 1) * cellSize * (ring - 1) * cellSize);
            if (bound > best)
                break;
        }
        for (int b = std::max(0, blueCell - ring); b <= std::min(side - 1, blueCell + ring); ++b) {
            const std::uint32_t blueGap = gapSquared(blue, b * cellSize, b * cellSize + cellSize - 1);
            for (int g = std::max(0, greenCell - ring); g <= std::min(side - 1, greenCell + ring); ++g) {
                const std::uint32_t greenGap = gapSquared(green, g * cellSize, g * cellSize + cellSize - 1);
                // Only the shell at exactly `ring` cells on some axis is visited; cells inside it
                // were searched in earlier rings.
                const bool onRingAlready = std::abs(b - blueCell) == ring || std::abs(g - greenCell) == ring;
                for (int r = std::max(0, redCell - ring); r <= std::min(side - 1, redCell + ring); ++r) {
                    if (!onRingAlready && std::abs(r - redCell) != ring)
                        continue;
                    const std::uint32_t gap =
                        blueGap + greenGap + gapSquared(red, r * cellSize, r * cellSize + cellSize - 1);
                    // The comparison is strict so that ties still reach the position check below.
                    if (gap > best)
                        continue;
                    const std::size_t cell = (static_cast<std::size_t>(b) * side + g) * side + r;
                    for (std::uint32_t at = cellStart_[cell]; at < cellEnd_[cell]; ++at) {
                        const std::uint32_t position = positions_[at];
                        const std::uint32_t distance = squaredDistance(table[position].colour, colour);
                        if (distance < best || (distance == best && position < bestPosition)) {
                            best = distance;
                            bestPosition = position;
                        }
                    }
                }
            }
        }
    }
    return bestPosition;
}

PaletteMatcher::PaletteMatcher(std::span<const ColourCount> palette)
    : palette_(palette), cellStart_(kCellsPerSide * kCellsPerSide * kCellsPerSide, 0),
      cellLength_(cellStart_.size(), 0), memoKey_(kMemoSize, 0), memoIndex_(kMemoSize, 0),
      gaps_(palette.size())
{
    for (const ColourCount &entry : palette) {
        blues_.push_back(entry.colour.blue);
        greens_.push_back(entry.colour.green);
        reds_.push_back(entry.colour.red);
    }
}

std::uint8_t PaletteMatcher::nearest(Colour colour)
{
    const std::uint32_t key = colourKey(colour);
    // The product wraps at 32 bits, and its top 16 bits pick one of the kMemoSize slots. Colours
    // that share a slot overwrite each other's answer.
    const std::size_t slot = (key * 0x9E3779B1u) >> 16;
    // The key is stored plus one so that a zero-filled slot never matches.
    if (memoKey_[slot] == key + 1)
        return memoIndex_[slot];
    const std::uint8_t index = search(colour);
    memoKey_[slot] = key + 1;
    memoIndex_[slot] = index;
    return index;
}

std::uint8_t PaletteMatcher::search(Colour colour)
{
    const unsigned blueCell = colour.blue >> kCellShift;
    const unsigned greenCell = colour.green >> kCellShift;
    const unsigned redCell = colour.red >> kCellShift;
    const std::size_t cell = (std::size_t{blueCell} * kCellsPerSide + greenCell) * kCellsPerSide + redCell;
    // A zero start means the cell has not been listed yet.
    if (cellStart_[cell] == 0)
        listCandidates(cell, blueCell, greenCell, redCell);
    // Subtracting one undoes the offset stored at listing. For a non-empty palette, the entry that
    // gives smallestReach always passes its own test, so the list has at least one candidate.
    const std::uint8_t *candidate = candidates_.data() + cellStart_[cell] - 1;
    const std::uint8_t *end = candidate + cellLength_[cell];
    std::uint8_t bestIndex = *candidate;
    std::uint32_t best = squaredDistance(palette_[bestIndex].colour, colour);
    // Candidates are in index order, so only a strictly nearer one replaces the best.
    for (++candidate; candidate < end; ++candidate) {
        const std::uint32_t distance = squaredDistance(palette_[*candidate].colour, colour);
        if (distance < best) {
            best = distance;
            bestIndex = *candidate;
        }
    }
    return bestIndex;
}

// An entry can be nearest to a colour of the cell only when its distance to
// the cell's box is no more than the smallest distance within which some
// entry reaches every colour of the cell. The loops run over plain level
// arrays so that the compiler can vectorise them.
void PaletteMatcher::listCandidates(std::size_t cell, unsigned blueCell, unsigned greenCell, unsigned redCell)
{
    constexpr int cellSize = 1 << kCellShift;
    const int blueLow = static_cast<int>(blueCell) * cellSize;
    const int greenLow = static_cast<int>(greenCell) * cellSize;
    const int redLow = static_cast<int>(redCell) * cellSize;
    const std::size_t count = palette_.size();
    std::uint32_t smallestReach = std::numeric_limits<std::uint32_t>::max();
    // Every colour of the cell lies within this squared distance of some entry. The nearest entry
    // to any such colour is therefore no farther than this.
    for (std::size_t index = 0; index < count; ++index)
        smallestReach =
            std::min(smallestReach, reachSquared(blues_[index], blueLow, blueLow + cellSize - 1) +
                                        reachSquared(greens_[index], greenLow, greenLow + cellSize - 1) +
                                        reachSquared(reds_[index], redLow, redLow + cellSize - 1));
    for (std::size_t index = 0; index < count; ++index)
        gaps_[index] = gapSquared(blues_[index], blueLow, blueLow + cellSize - 1) +
                       gapSquared(greens_[index], greenLow, greenLow + cellSize - 1) +
                       gapSquared(reds_[index], redLow, redLow + cellSize - 1);
    const std::size_t start = candidates_.size();
    for (std::size_t index = 0; index < count; ++index)
        if (gaps_[index] <= smallestReach)
            candidates_.push_back(static_cast<std::uint8_t>(index));
    cellStart_[cell] = static_cast<std::uint32_t>(start + 1);
    // The start is stored plus one to mark the cell as listed.
    cellLength_[cell] = static_cast<std::uint16_t>(candidates_.size() - start);
}

} // namespace kvbmp
