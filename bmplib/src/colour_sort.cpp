// Ordering of the colour table by count, most frequent first.
#include "colour_reduction.h"

#include <utility>

namespace kvbmp {

namespace {

// Past this depth a range is bubble sorted, which bounds the stack.
constexpr int kDeepestPartition = 20;
// Ranges of fewer entries are bubble sorted.
constexpr std::int64_t kSmallestPartitionedRange = 11;

} // namespace

void BubbleSortColors(std::span<ColourCount> table, std::int64_t first, std::int64_t last)
{
    for (std::int64_t end = last; end > first; --end)
        for (std::int64_t k = first; k < end; ++k)
            if (table[k].count < table[k + 1].count)
                std::swap(table[k], table[k + 1]);
}

void SortColors(std::span<ColourCount> table, std::int64_t first, std::int64_t last, int depth)
{
    const int ownDepth = depth + 1;
    if (first >= last)
        return;
    if (last == first + 1) {
        if (table[first].count < table[last].count)
            std::swap(table[first], table[last]);
        return;
    }
    if (ownDepth > kDeepestPartition || last - first + 1 < kSmallestPartitionedRange) {
        BubbleSortColors(table, first, last);
        return;
    }
    std::swap(table[first], table[(first + last) / 2]);
    const std::uint32_t pivot = table[first].count;
    // Entries first + 1 through endOfFirstGroup have a count of at least the pivot's.
    std::int64_t endOfFirstGroup = first;
    for (std::int64_t k = first + 1; k <= last; ++k)
        if (table[k].count >= pivot)
            std::swap(table[++endOfFirstGroup], table[k]);
    std::swap(table[first], table[endOfFirstGroup]);
    SortColors(table, first, endOfFirstGroup - 1, ownDepth);
    SortColors(table, endOfFirstGroup + 1, last, ownDepth);
}

} // namespace kvbmp
