// Ordering of the colour table by count, most frequent first.
#include "colour_reduction.h"

#include <algorithm>
#include <utility>

namespace kvbmp {

namespace {

// Past this depth a range is bubble sorted, which bounds the stack.
constexpr int kDeepestPartition = 20;
// Ranges of fewer entries are bubble sorted.
constexpr std::int64_t kSmallestPartitionedRange = 11;

} // namespace

// Exchanging neighbours whenever the first has the smaller count, pass after
// pass, leaves the range ordered by count with equal counts in their old
// order: exactly what a stable sort gives, which gets there in n log n steps
// instead of n squared (ranges of thousands of equal counts are common).
void BubbleSortColors(std::span<ColourCount> table, std::int64_t first, std::int64_t last)
{
    if (first >= last)
        return;
    std::stable_sort(table.begin() + first, table.begin() + last + 1,
                     [](const ColourCount &a, const ColourCount &b) { return a.count > b.count; });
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
