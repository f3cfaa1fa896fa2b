// Palette and pixel edits made in place on 1-, 4- and 8-bit bitmaps, to bring
// a picture down to white, black and at most one second colour.
//
// Where an edit is defined entry by entry, each over all pixels, the pixels
// are visited once: a table of used indices answers which entries are free,
// and an index map composed in entry order moves the pixels of merged entries.
#include "palette_edits.h"

#include "KvBmp.h"
#include "bitmap_file.h"
#include "result_codes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

using namespace kvbmp;

namespace {

using IndexMap = std::array<std::uint8_t, 256>;
using IndexUse = std::array<bool, 256>;

IndexMap identityMap()
{
    IndexMap map{};
    for (unsigned index = 0; index < map.size(); ++index)
        map[index] = static_cast<std::uint8_t>(index);
    return map;
}

// Gives every pixel the index the map names for its current one.
void remapPixels(BitmapView &bitmap, const IndexMap &map)
{
    if (map == identityMap())
        return;
    const unsigned bits = bitmap.bitsPerPixel();
    for (std::uint32_t y = 0; y < bitmap.height(); ++y) {
        std::uint8_t *row = bitmap.row(y);
        for (std::uint32_t x = 0; x < bitmap.width(); ++x) {
            if (bits == 8) {
                row[x] = map[row[x]];
                continue;
            }
            const std::uint32_t index = readPixel(row, x, bits);
            if (map[index] != index)
                writePixel(row, x, bits, map[index]);
        }
    }
}

int firstFreeEntry(const BitmapView &bitmap, const IndexUse &used)
{
    for (unsigned index = 0; index < bitmap.paletteSize(); ++index)
        if (!bitmap.paletteEntry(index).marked() && !used[index])
            return static_cast<int>(index);
    return -1;
}

// The first entry that shows the colour and is not marked, or -1.
int firstUnmarkedEntryOf(const BitmapView &bitmap, Colour colour)
{
    for (unsigned index = 0; index < bitmap.paletteSize(); ++index) {
        const PaletteEntry entry = bitmap.paletteEntry(index);
        if (!entry.marked() && entry.colour == colour)
            return static_cast<int>(index);
    }
    return -1;
}

bool hasEntryOf(const BitmapView &bitmap, Colour colour)
{
    for (unsigned index = 0; index < bitmap.paletteSize(); ++index)
        if (bitmap.paletteEntry(index).colour == colour)
            return true;
    return false;
}

// Opens the bitmap for an in-place edit, runs the edit and writes the changed
// bytes back, also after an edit that failed part way (its changes stay). A
// failed write-back decides the answer whatever the edit answered, since the
// file may then lack some of its changes.
template <typename Edit> std::int32_t editInPlace(const char *path, Edit edit)
{
    return guarded(KVBMP_MAP_FAILED, [&] {
        BitmapFile file;
        const std::int32_t opened =
            file.open(path, Access::ReadWrite, Sharing::None, BitmapKind::Palette, Changes::WrittenBack);
        if (opened != KVBMP_DONE)
            return opened;
        const std::int32_t result = edit(file.bitmap());
        return file.release() ? result : KVBMP_WRITE_FAILED;
    });
}

// ---- dithering ----

// An 8 x 8 table of W (white), K (black) and C (second colour); row 0 applies
// to the bottom row of the picture, column 0 to the leftmost column.
struct DitherPattern
{
    std::uint32_t number;
    std::array<std::string_view, 8> rows;
};

constexpr std::array<DitherPattern, 8> kDitherPatterns{{
    {2, {"KKWKKKWK", "WKKKWKKK", "KKKWKKKW", "KWKKKWKK", "KKWKKKWK", "WKKKWKKK", "KKKWKKKW", "KWKKKWKK"}},
    {3, {"WKWKWKWK", "KWKWKWKW", "WKWKWKWK", "KWKWKWKW", "WKWKWKWK", "KWKWKWKW", "WKWKWKWK", "KWKWKWKW"}},
    {4, {"WWKWWWKW", "KWWWKWWW", "WWWKWWWK", "WKWWWKWW", "WWKWWWKW", "KWWWKWWW", "WWWKWWWK", "WKWWWKWW"}},
    {7, {"CCWCCCWC", "WCCCWCCC", "CCCWCCCW", "CWCCCWCC", "CCWCCCWC", "WCCCWCCC", "CCCWCCCW", "CWCCCWCC"}},
    {8, {"WCWCWCWC", "CWCWCWCW", "WCWCWCWC", "CWCWCWCW", "WCWCWCWC", "CWCWCWCW", "WCWCWCWC", "CWCWCWCW"}},
    {9, {"WWCWWWCW", "CWWWCWWW", "WWWCWWWC", "WCWWWCWW", "WWCWWWCW", "CWWWCWWW", "WWWCWWWC", "WCWWWCWW"}},
    {10, {"WWCWWCWC", "CWWCWWCW", "WCCWWCWW", "WWCWCWWC", "CWWWCWCW", "CCWWWWCW", "WWWCWCWC", "CWCWCWWW"}},
    {11, {"WWKWWKWK", "KWWKWWKW", "WKKWWKWW", "WWKWKWWK", "KWWWKWKW", "KKWWWWKW", "WWWKWKWK", "KWKWKWWW"}},
}};

const DitherPattern *findDitherPattern(std::uint32_t number)
{
    for (const DitherPattern &pattern : kDitherPatterns)
        if (pattern.number == number)
            return &pattern;
    return nullptr;
}

bool usesLetter(const DitherPattern &pattern, char letter)
{
    for (std::string_view row : pattern.rows)
        if (row.find(letter) != std::string_view::npos)
            return true;
    return false;
}

// Hands out the palette entries a dither draws with: an entry an earlier swap
// already marked with the colour, or else a free entry given the colour and
// the mark. Which indices are in use is learnt once, when first needed.
class EntryClaims
{
public:
    explicit EntryClaims(BitmapView &bitmap) : bitmap_(bitmap) {}

    // The entry's index, or -1 when no entry is free.
    int claim(Colour colour)
    {
        for (unsigned index = 0; index < bitmap_.paletteSize(); ++index) {
            const PaletteEntry entry = bitmap_.paletteEntry(index);
            if (entry.marked() && entry.colour == colour)
                return static_cast<int>(index);
        }
        if (!used_)
            used_ = usedIndices(bitmap_);
        const int free = firstFreeEntry(bitmap_, *used_);
        if (free >= 0)
            bitmap_.setPaletteEntry(static_cast<unsigned>(free), PaletteEntry{colour, 1});
        return free;
    }

private:
    BitmapView &bitmap_;
    std::optional<IndexUse> used_;
};

// Pattern rows as palette indices.
using DitherTable = std::array<std::array<std::uint8_t, 8>, 8>;

DitherTable resolvePattern(const DitherPattern &pattern, int white, int black, int second)
{
    DitherTable table{};
    for (unsigned r = 0; r < 8; ++r)
        for (unsigned c = 0; c < 8; ++c) {
            const char letter = pattern.rows[r][c];
            table[r][c] = static_cast<std::uint8_t>(letter == 'W' ? white : letter == 'K' ? black : second);
        }
    return table;
}

void ditherPixels(BitmapView &bitmap, std::uint32_t target, const DitherTable &table)
{
    const unsigned bits = bitmap.bitsPerPixel();
    for (std::uint32_t y = 0; y < bitmap.height(); ++y) {
        std::uint8_t *row = bitmap.row(y);
        const auto &tableRow = table[y % 8];
        for (std::uint32_t x = 0; x < bitmap.width(); ++x) {
            if (bits == 8) {
                if (row[x] == target)
                    row[x] = tableRow[x % 8];
            } else if (readPixel(row, x, bits) == target) {
                writePixel(row, x, bits, tableRow[x % 8]);
            }
        }
    }
}

std::int32_t ditheredColourSwap(BitmapView &bitmap, Colour colour, std::uint32_t patternNumber,
                                std::int32_t secondColourSelect)
{
    EntryClaims claims(bitmap);
    const int white = claims.claim(kWhite);
    if (white < 0)
        return KVBMP_OUT_OF_RANGE;
    const DitherPattern *pattern = findDitherPattern(patternNumber);
    int black = -1;
    int second = -1;
    if (pattern != nullptr && usesLetter(*pattern, 'C')) {
        second = claims.claim(secondColourSelect == 2 ? kBlue : kRed);
        if (second < 0)
            return KVBMP_OUT_OF_RANGE;
    }
    if (pattern != nullptr && usesLetter(*pattern, 'K')) {
        black = claims.claim(kBlack);
        if (black < 0)
            return KVBMP_OUT_OF_RANGE;
    }
    bitmap.clearColourCounts();
    if (pattern == nullptr)
        return KVBMP_OUT_OF_RANGE;
    const int target = firstUnmarkedEntryOf(bitmap, colour);
    if (target < 0)
        return KVBMP_OUT_OF_RANGE;
    // The pattern would need more colours than a 1-bit picture has.
    if (bitmap.bitsPerPixel() != 1)
        ditherPixels(bitmap, static_cast<std::uint32_t>(target),
                     resolvePattern(*pattern, white, black, second));
    return KVBMP_DONE;
}

// ---- merges ----

double squaredDistance(Colour a, Colour b)
{
    const double blue = static_cast<double>(a.blue) - b.blue;
    const double green = static_cast<double>(a.green) - b.green;
    const double red = static_cast<double>(a.red) - b.red;
    return blue * blue + green * green + red * red;
}

std::int32_t mergeColours(BitmapView &bitmap, Colour colour, std::uint32_t limit)
{
    bitmap.clearColourCounts();
    // Whether the pixels of an entry join an entry of the colour.
    IndexUse joins{};
    for (unsigned j = 0; j < bitmap.paletteSize(); ++j) {
        const Colour other = bitmap.paletteEntry(j).colour;
        joins[j] =
            other != kWhite && other != kBlack && static_cast<double>(limit) > squaredDistance(other, colour);
    }
    // Each entry of the colour in turn takes the pixels of every other joining
    // entry, also those an earlier entry of the colour took.
    IndexMap map = identityMap();
    bool found = false;
    for (unsigned i = 0; i < bitmap.paletteSize(); ++i) {
        if (bitmap.paletteEntry(i).colour != colour)
            continue;
        found = true;
        for (std::uint8_t &index : map)
            if (index != i && joins[index])
                index = static_cast<std::uint8_t>(i);
    }
    remapPixels(bitmap, map);
    return found ? KVBMP_DONE : KVBMP_OUT_OF_RANGE;
}

int lastEntryOf(const BitmapView &bitmap, Colour colour)
{
    for (unsigned index = bitmap.paletteSize(); index-- > 0;)
        if (bitmap.paletteEntry(index).colour == colour)
            return static_cast<int>(index);
    return -1;
}

std::int32_t mergeWhitesAndBlacks(BitmapView &bitmap)
{
    const int white = lastEntryOf(bitmap, kWhite);
    const int black = lastEntryOf(bitmap, kBlack);
    IndexMap map = identityMap();
    for (unsigned index = 0; index < bitmap.paletteSize(); ++index) {
        const Colour colour = bitmap.paletteEntry(index).colour;
        if (white >= 0 && colour == kWhite)
            map[index] = static_cast<std::uint8_t>(white);
        else if (black >= 0 && colour == kBlack)
            map[index] = static_cast<std::uint8_t>(black);
    }
    remapPixels(bitmap, map);
    return KVBMP_DONE;
}

// The index of the first neighbour of (x, y) that differs from `index`,
// looking column by column from the left and, in each column, from the row
// below to the row above; `index` itself when all neighbours hold it.
std::uint32_t differentNeighbour(const BitmapView &bitmap, std::uint32_t x, std::uint32_t y,
                                 std::uint32_t index)
{
    for (int dx = -1; dx <= 1; ++dx) {
        const std::int64_t column = std::int64_t{x} + dx;
        if (column < 0 || column >= std::int64_t{bitmap.width()})
            continue;
        for (int dy = -1; dy <= 1; ++dy) {
            const std::int64_t row = std::int64_t{y} + dy;
            if (row < 0 || row >= std::int64_t{bitmap.height()})
                continue;
            const std::uint32_t neighbour =
                bitmap.pixel(static_cast<std::uint32_t>(column), static_cast<std::uint32_t>(row));
            if (neighbour != index)
                return neighbour;
        }
    }
    return index;
}

// One pass in stored order; a pixel sees the new values of pixels changed
// before it in the same pass.
void replaceByNeighbours(BitmapView &bitmap, std::uint32_t index)
{
    for (std::uint32_t y = 0; y < bitmap.height(); ++y)
        for (std::uint32_t x = 0; x < bitmap.width(); ++x)
            if (bitmap.pixel(x, y) == index)
                bitmap.setPixel(x, y, differentNeighbour(bitmap, x, y, index));
}

std::int32_t mergePixels(BitmapView &bitmap, Colour colour)
{
    bool found = false;
    for (unsigned index = 0; index < bitmap.paletteSize(); ++index) {
        if (bitmap.paletteEntry(index).colour != colour)
            continue;
        found = true;
        replaceByNeighbours(bitmap, index);
    }
    return found ? KVBMP_DONE : KVBMP_OUT_OF_RANGE;
}

// ---- palette only ----

std::uint8_t flashed(std::uint8_t value)
{
    return value < 128 ? 255 : 0;
}

std::int32_t flash(BitmapView &bitmap, Colour colour)
{
    if (!hasEntryOf(bitmap, colour))
        return KVBMP_OUT_OF_RANGE;
    for (unsigned index = 0; index < bitmap.paletteSize(); ++index) {
        PaletteEntry entry = bitmap.paletteEntry(index);
        if (entry.colour != colour)
            continue;
        entry.colour = {flashed(entry.colour.blue), flashed(entry.colour.green), flashed(entry.colour.red)};
        bitmap.setPaletteEntry(index, entry);
    }
    return KVBMP_DONE;
}

std::int32_t colourSwap(BitmapView &bitmap, Colour from, Colour to)
{
    bitmap.clearColourCounts();
    for (unsigned index = 0; index < bitmap.paletteSize(); ++index) {
        const PaletteEntry entry = bitmap.paletteEntry(index);
        if (!entry.marked() && entry.colour == from)
            bitmap.setPaletteEntry(index, PaletteEntry{to, 1});
    }
    return KVBMP_DONE;
}

std::int32_t clearMarks(BitmapView &bitmap)
{
    for (unsigned index = 0; index < bitmap.paletteSize(); ++index)
        bitmap.setPaletteEntry(index, PaletteEntry{bitmap.paletteEntry(index).colour, 0});
    return KVBMP_DONE;
}

} // namespace

namespace kvbmp {

int FindFreePaletteEntry(const BitmapView &bitmap)
{
    if (bitmap.paletteSize() == 0)
        return -1;
    return firstFreeEntry(bitmap, usedIndices(bitmap));
}

} // namespace kvbmp

extern "C" {

std::int32_t CleanBMP(const char *path)
{
    return editInPlace(path, clearMarks);
}

std::int32_t ColorSwap(const char *path, std::uint32_t oldColour, std::uint32_t newColour)
{
    return editInPlace(path, [&](BitmapView &bitmap) {
        return colourSwap(bitmap, colourFromWord(oldColour), colourFromWord(newColour));
    });
}

std::int32_t DitheredColorSwap(const char *path, std::uint32_t colour, std::uint32_t pattern,
                               std::int32_t secondColour)
{
    return editInPlace(path, [&](BitmapView &bitmap) {
        return ditheredColourSwap(bitmap, colourFromWord(colour), pattern, secondColour);
    });
}

std::int32_t Flash(const char *path, std::uint32_t colour)
{
    return editInPlace(path, [&](BitmapView &bitmap) { return flash(bitmap, colourFromWord(colour)); });
}

std::int32_t MergeBandW(const char *path)
{
    return editInPlace(path, mergeWhitesAndBlacks);
}

std::int32_t MergeColors(const char *path, std::uint32_t colour, std::uint32_t squaredDistanceLimit)
{
    return editInPlace(path, [&](BitmapView &bitmap) {
        return mergeColours(bitmap, colourFromWord(colour), squaredDistanceLimit);
    });
}

std::int32_t MergePixels(const char *path, std::uint32_t colour)
{
    return editInPlace(path, [&](BitmapView &bitmap) { return mergePixels(bitmap, colourFromWord(colour)); });
}

} // extern "C"
