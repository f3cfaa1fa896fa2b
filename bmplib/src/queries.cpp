// The read-only questions about a bitmap file (one of them also clears two
// header fields).
#include "KvBmp.h"
#include "bitmap_file.h"
#include "result_codes.h"

#include <array>
#include <utility>

using namespace kvbmp;

namespace {

using ColourCounts = std::array<std::uint64_t, 256>;

// Reads every pixel once through pixel(x, y) and adds one to the count of its palette index, so
// the counts sum to width × height.
ColourCounts countIndices(const BitmapView &bitmap)
{
    ColourCounts counts{};
    for (std::uint32_t y = 0; y < bitmap.height(); ++y)
        for (std::uint32_t x = 0; x < bitmap.width(); ++x)
            ++counts[bitmap.pixel(x, y)];
    return counts;
}

// Pixels per colour: entries of equal colour are added into the first of
// them, then white and black are dropped when asked.
ColourCounts countColours(const BitmapView &bitmap, bool excludeWhite, bool excludeBlack)
{
    // Example: white at entries 2 and 5 with 10 and 4 pixels gives counts[2] = 14 and counts[5] =
    // 0; with excludeWhite, counts[2] then becomes 0 as well.
    ColourCounts counts = countIndices(bitmap);
    const unsigned entries = bitmap.paletteSize();
    for (unsigned i = 0; i < entries; ++i) {
        const Colour colour = bitmap.paletteEntry(i).colour;
        for (unsigned j = i + 1; j < entries; ++j) {
            if (bitmap.paletteEntry(j).colour == colour) {
                counts[i] += counts[j];
                counts[j] = 0;
            }
        }
        if ((excludeWhite && colour == kWhite) || (excludeBlack && colour == kBlack))
            counts[i] = 0;
    }
    return counts;
}

// Each count left non-zero by countColours stands for one distinct colour that some pixel shows.
std::int32_t coloursInUse(const ColourCounts &counts)
{
    std::int32_t inUse = 0;
    for (std::uint64_t count : counts)
        inUse += count != 0 ? 1 : 0;
    return inUse;
}

// The file is opened with changes written back, so the colour-count fields cleared here reach the
// file. Entries that no pixel uses may hold any colour without changing the answer; a failed open
// also answers 0.
std::int32_t isRedBlackWhite(const char *path)
{
    BitmapFile file;
    if (file.open(path, Access::ReadWrite, Sharing::None, BitmapKind::Palette, Changes::WrittenBack) !=
        KVBMP_DONE)
        return 0;
    BitmapView &bitmap = file.bitmap();
    bitmap.clearColourCounts();
    const ColourCounts used = countIndices(bitmap);
    for (unsigned i = 0; i < bitmap.paletteSize(); ++i) {
        const Colour colour = bitmap.paletteEntry(i).colour;
        if (used[i] != 0 && colour != kBlack && colour != kWhite && colour != kRed)
            return 0;
    }
    return 1;
}

std::int32_t findMajorColour(const char *path, std::uint32_t rank, bool excludeWhite, bool excludeBlack,
                             std::uint32_t *colour, std::int32_t *percent)
{
    BitmapFile file;
    const std::int32_t opened =
        file.open(path, Access::ReadWrite, Sharing::None, BitmapKind::Palette, Changes::Dropped);
    if (opened != KVBMP_DONE)
        return opened;
    // Rank is checked before counting because a rank above 256 would index past the 256 counts. A
    // rank of 0 would make rank - 1 wrap.
    if (rank == 0 || rank > 256)
        return KVBMP_OUT_OF_RANGE;
    const BitmapView &bitmap = file.bitmap();
    ColourCounts counts = countColours(bitmap, excludeWhite, excludeBlack);
    // Fewer used colours than the rank would leave a zero count at rank - 1, so this case is
    // refused before any sorting.
    if (static_cast<std::uint32_t>(coloursInUse(counts)) < rank)
        return KVBMP_TOO_FEW_COLOURS;
    // A partial selection sort: among equal counts the earlier entry stays first.
    std::array<unsigned, 256> order{};
    for (unsigned i = 0; i < order.size(); ++i)
        order[i] = i;
    // Example for rank 2 with counts {5, 9, 9}: pass 0 swaps positions 0 and 1, giving {9, 5, 9}
    // with order {1, 0, 2}. Pass 1 swaps positions 1 and 2, giving {9, 9, 5} with order {1, 2, 0},
    // so entry 2 is reported.
    for (unsigned s = 0; s < rank; ++s) {
        for (unsigned t = s; t < counts.size(); ++t) {
            if (counts[s] < counts[t]) {
                std::swap(counts[s], counts[t]);
                std::swap(order[s], order[t]);
            }
        }
    }
    if (colour != nullptr)
        *colour = wordFromColour(bitmap.paletteEntry(order[rank - 1]).colour);
    if (percent != nullptr)
        *percent = static_cast<std::int32_t>(counts[rank - 1] * 100 / bitmap.pixelCount());
    return KVBMP_DONE;
}

} // namespace

extern "C" {

// Only the headers are opened, and the answer rests solely on the two signature bytes.
std::int32_t IsBitmap(const char *path)
{
    return guarded(0, [&] {
        BitmapFile file;
        if (file.openHeaders(path, Access::ReadWrite, Sharing::None) != KVBMP_DONE)
            return 0;
        const auto bytes = file.bytes();
        return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M' ? 1 : 0;
    });
}

std::int32_t Is24BitsPerPixel(const char *path)
{
    return guarded(0, [&] {
        BitmapFile file;
        if (file.openHeaders(path, Access::ReadWrite, Sharing::None) != KVBMP_DONE)
            return 0;
        // The file's real size is passed so that the header check can weigh the header against it.
        // The answer is 1 only when the true-colour check passes.
        return BitmapView::checkHeaders(file.bytes(), static_cast<std::uint64_t>(file.file().size()),
                                        BitmapKind::TrueColour) == KVBMP_DONE
                   ? 1
                   : 0;
    });
}

std::int32_t IsRBWBitmap(const char *path)
{
    return guarded(0, [&] { return isRedBlackWhite(path); });
}

std::int32_t NumColors(const char *path, std::int32_t excludeWhite, std::int32_t excludeBlack)
{
    return guarded(-1, [&] {
        BitmapFile file;
        // This is the only query opened with Sharing::Readers. Any open failure answers -1, which
        // cannot be confused with a count.
        if (file.open(path, Access::ReadWrite, Sharing::Readers, BitmapKind::Palette, Changes::Dropped) !=
            KVBMP_DONE)
            return -1;
        return coloursInUse(countColours(file.bitmap(), excludeWhite != 0, excludeBlack != 0));
    });
}

// Either out-pointer may be null, and that output is then skipped. Open failures pass their own
// code through.
std::int32_t FindMajorColor(const char *path, std::uint32_t rank, std::int32_t excludeWhite,
                            std::int32_t excludeBlack, std::uint32_t *colour, std::int32_t *percent)
{
    return guarded(KVBMP_MAP_FAILED, [&] {
        return findMajorColour(path, rank, excludeWhite != 0, excludeBlack != 0, colour, percent);
    });
}

} // extern "C"
