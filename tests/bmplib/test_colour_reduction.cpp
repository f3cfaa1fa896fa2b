// Reduction of 24-bit pictures to 8 bits, and the two sorts of its colour table.
#include "KvBmp.h"
#include "allocation.h"
#include "bmp_builder.h"
#include "colour_reduction.h"
#include "nearest_colour.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace zel::test;

namespace {

// Bytes from hex pairs separated by spaces, as written in a format description.
std::string hexBytes(const std::string &text)
{
    std::istringstream in(text);
    std::string pair;
    std::string bytes;
    // Each space-separated token is read as a base-16 number and kept as one byte, so "0A 14"
    // gives the bytes 10 and 20. std::stoi throws on a token that is not hex, and any value above
    // FF is cut to its low byte by the cast.
    while (in >> pair)
        bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
    return bytes;
}

// One conversion's outcome: the code Convert24to8Bits returned, whether an output file was left
// behind, and that file's bytes. The accessors read them at fixed positions: a 54-byte header,
// then 256 four-byte palette entries, then the pixels.
struct Converted
{
    // -1 stays only if the conversion was never called.
    std::int32_t result = -1;
    bool written = false;
    std::string bytes;

    // The offsets are those laid out in the first test's expected headers, where offset 18 is the
    // width.
    std::uint32_t field(std::size_t offset) const { return read32(bytes, offset); }
    Bgr paletteEntry(unsigned index) const
    {
        // The palette starts right after the 54 bytes of headers. Each entry takes four bytes, and
        // the fourth is skipped, so entry 2 is read from bytes 62 to 64.
        const std::size_t at = 54 + 4 * std::size_t{index};
        return {static_cast<std::uint8_t>(bytes[at]), static_cast<std::uint8_t>(bytes[at + 1]),
                static_cast<std::uint8_t>(bytes[at + 2])};
    }
    std::vector<Bgr> palette(unsigned count) const
    {
        std::vector<Bgr> colours;
        for (unsigned index = 0; index < count; ++index)
            colours.push_back(paletteEntry(index));
        return colours;
    }
    bool paletteHolds(Bgr colour) const
    {
        // All 256 entries are searched, not just the used ones, so a colour that fills the unused
        // all-zero entries would count as held.
        for (unsigned index = 0; index < 256; ++index)
            if (paletteEntry(index) == colour)
                return true;
        return false;
    }
    unsigned index(std::uint32_t x, std::uint32_t row) const
    {
        // Rows are padded to a multiple of four bytes at one byte per pixel, so a width of 3 gives
        // a stride of 4, and 251 gives 252.
        const std::uint32_t stride = (field(18) + 3) / 4 * 4;
        // Pixels begin at 1078, which is 54 + 256 * 4. Row 0 is the first row stored, the bottom
        // row in the first test's layout.
        return static_cast<std::uint8_t>(bytes[1078 + std::size_t{row} * stride + x]);
    }
};

Converted convert(const std::string &input)
{
    TempFolder folder;
    writeFile(folder / "in.bmp", input);
    Converted converted;
    // Both paths are in a fresh temporary folder, so a file existing at out.bmp afterwards can
    // only come from this call.
    converted.result = Convert24to8Bits((folder / "in.bmp").c_str(), (folder / "out.bmp").c_str());
    converted.written = std::filesystem::exists(folder / "out.bmp");
    if (converted.written)
        converted.bytes = readFile(folder / "out.bmp");
    // EXPECT rather than ASSERT, since a fatal assertion cannot return a value from this function.
    // The input check therefore runs for every conversion, failed ones included.
    EXPECT_EQ(readFile(folder / "in.bmp"), input) << "the input must never change";
    return converted;
}

Converted convert(const BmpBuilder &picture)
{
    return convert(picture.bytes());
}

// A colour of a set spaced at least 32 levels apart on every axis that differs.
Bgr spacedColour(unsigned i)
{
    // The first component steps through 8 values of 32, the second through 8 values of 32, and the
    // third through 16, 80, 144 and 208. So i from 0 to 255 gives 256 distinct colours; for
    // example, i = 9 gives {32, 32, 16}.
    return {static_cast<std::uint8_t>(32 * (i % 8)), static_cast<std::uint8_t>(32 * (i / 8 % 8)),
            static_cast<std::uint8_t>(16 + 64 * (i / 64 % 4))};
}

// A picture of exactly the given colours, colour i on counts[i] pixels, laid
// out in a shuffled order so first-seen order says nothing about counts.
BmpBuilder pictureOfCounts(std::uint32_t width, std::uint32_t height, const std::vector<Bgr> &colours,
                           const std::vector<unsigned> &counts)
{
    std::vector<unsigned> pixels;
    for (unsigned i = 0; i < counts.size(); ++i)
        pixels.insert(pixels.end(), counts[i], i);
    EXPECT_EQ(pixels.size(), std::size_t{width} * height);
    // A fixed seed keeps the layout, and so any first-seen order the converter depends on, the
    // same on every run.
    std::shuffle(pixels.begin(), pixels.end(), std::mt19937(7));
    BmpBuilder picture(width, height, 24);
    for (std::uint32_t row = 0; row < height; ++row)
        for (std::uint32_t x = 0; x < width; ++x)
            picture.colour(x, row, colours[pixels[std::size_t{row} * width + x]]);
    return picture;
}

} // namespace

// 3 x 2, rows from the bottom: A B A / C A B, so A is on 3 pixels, B on 2, C on 1.
TEST(Convert24to8Bits, WritesHeadersPaletteAndPaddedRowsWhereverTheInputPixelsStart)
{
    const Bgr a{10, 20, 30}, b{40, 50, 60}, c{70, 80, 90};
    // Byte order is little-endian, so 3E 04 is 1086, the 1078 bytes of headers and palette plus
    // two padded rows of 4 bytes.
    const std::string expectedHeaders = hexBytes(
        // "BM", file size 1086, reserved, pixel offset 1078
        "42 4D 3E 04 00 00 00 00 00 00 36 04 00 00"
        // header size 40, width 3, height 2, planes 1, 8 bits, no compression, image size 8
        " 28 00 00 00 03 00 00 00 02 00 00 00 01 00 08 00 00 00 00 00 08 00 00 00"
        // the input's resolution, colours used 0, important colours 0
        " 44 33 22 11 C4 0E 00 00 00 00 00 00 00 00 00 00"
        // palette: A, B, C by count
        " 0A 14 1E 00 28 32 3C 00 46 50 5A 00");
    // The 253 zero entries fill the palette after the three used ones. The pixel bytes are A B A
    // plus padding, then C A B plus padding, as indexes 0, 1 and 2 by count.
    const std::string expected =
        expectedHeaders + std::string(4 * 253, '\0') + hexBytes("00 01 00 00 02 00 01 00");

    // The expected output is the same for every gap, so the converter must find the pixels through
    // the input's stored pixel offset, not assume they follow the headers.
    for (const std::uint32_t gap : {0u, 1024u, 3u}) {
        SCOPED_TRACE("bytes between headers and pixels: " + std::to_string(gap));
        BmpBuilder picture(3, 2, 24);
        picture.colour(0, 0, a).colour(1, 0, b).colour(2, 0, a);
        picture.colour(0, 1, c).colour(1, 1, a).colour(2, 1, b);
        // The input claims 7 used and 5 important colours, yet the expected output holds 0 for
        // both. These two fields are therefore not copied.
        picture.coloursUsed(7, 5).gap(gap);
        std::string input = picture.bytes();
        // Offsets 38 and 42 hold the two resolution fields, which the expected headers show
        // carried over unchanged.
        patch32(input, 38, 0x11223344u);
        patch32(input, 42, 0x0EC4u);
        const Converted converted = convert(input);
        ASSERT_EQ(converted.result, KVBMP_DONE);
        EXPECT_EQ(converted.bytes, expected);
    }
}

TEST(Convert24to8Bits, SamplesEveryStepthRowAndColumn)
{
    // Colour k sits on pixel (k, k); colour 5 on (2, 1) and colour 6 on (1, 2)
    // share a sampled row or column but not both.
    struct Case
    {
        std::uint32_t side;
        unsigned step;
    };
    // The side decides the step: 100 and 140 keep every pixel, 200 keeps every second row and
    // column, and 300 every third, starting from row and column 0.
    const Case cases[] = {{100, 1}, {200, 2}, {300, 3}, {140, 1}};
    const Bgr background{200, 200, 200};
    std::vector<Bgr> marks;
    for (unsigned k = 0; k <= 6; ++k)
        marks.push_back({static_cast<std::uint8_t>(20 + 20 * k), 10, 90});
    for (const Case &test : cases) {
        SCOPED_TRACE(std::to_string(test.side) + " x " + std::to_string(test.side));
        BmpBuilder picture(test.side, test.side, 24);
        for (std::uint32_t row = 0; row < test.side; ++row)
            for (std::uint32_t x = 0; x < test.side; ++x)
                picture.colour(x, row, background);
        for (unsigned k = 1; k <= 4; ++k)
            picture.colour(k, k, marks[k]);
        picture.colour(2, 1, marks[5]).colour(1, 2, marks[6]);
        const Converted converted = convert(picture);
        ASSERT_EQ(converted.result, KVBMP_DONE);
        // The background covers nearly every sampled pixel, so it has the highest count and takes
        // entry 0.
        EXPECT_EQ(converted.paletteEntry(0), background);
        for (unsigned k = 1; k <= 4; ++k)
            EXPECT_EQ(converted.paletteHolds(marks[k]), k % test.step == 0)
                << "colour on (" << k << ", " << k << ")";
        // Row 1 or column 1 is never sampled when the step is 2 or 3, so these two marks survive
        // only when every pixel is sampled.
        EXPECT_EQ(converted.paletteHolds(marks[5]), test.step == 1);
        EXPECT_EQ(converted.paletteHolds(marks[6]), test.step == 1);
    }
}

TEST(Convert24to8Bits, KeepsUpTo250ColoursOrderedByCountAndMapsEachPixelToItsOwn)
{
    // Counts 1 to 250, one colour each: 31375 pixels, every one sampled.
    std::vector<Bgr> colours;
    std::vector<unsigned> counts;
    for (unsigned i = 0; i < 250; ++i) {
        colours.push_back(spacedColour(i));
        // Since 97 and 250 share no factor, i * 97 mod 250 runs through 0 to 249 once each. The
        // counts are then 1 to 250, all distinct, and sum to 31375, which is 251 * 125.
        counts.push_back((i * 97) % 250 + 1);
    }
    const BmpBuilder picture = pictureOfCounts(251, 125, colours, counts);
    const Converted converted = convert(picture);
    ASSERT_EQ(converted.result, KVBMP_DONE);

    std::vector<unsigned> byCount(250);
    std::iota(byCount.begin(), byCount.end(), 0u);
    // The counts are distinct, so this descending order is the only correct palette order and
    // needs no tie rule.
    std::sort(byCount.begin(), byCount.end(), [&](unsigned x, unsigned y) { return counts[x] > counts[y]; });
    for (unsigned index = 0; index < 250; ++index)
        EXPECT_EQ(converted.paletteEntry(index), colours[byCount[index]]) << "entry " << index;
    // Unused palette entries must be written as zeros.
    for (unsigned index = 250; index < 256; ++index)
        EXPECT_EQ(converted.paletteEntry(index), (Bgr{0, 0, 0}));
    for (std::uint32_t row = 0; row < 125; ++row)
        for (std::uint32_t x = 0; x < 251; ++x)
            ASSERT_EQ(converted.paletteEntry(converted.index(x, row)), picture.colourAt(x, row));
}

TEST(Convert24to8Bits, GivesUnsampledPixelsTheirNearestColourAndTiesTheLowerIndex)
{
    // 200 x 200 samples even rows and columns only. The sampled pixels are
    // `often` left of column 120 and `rarely` right of it.
    struct Case
    {
        Bgr often, rarely;
    };
    // The second case swaps the colours, so the tie result follows the entry's index, not which
    // colour it holds.
    const Case cases[] = {{{100, 100, 100}, {100, 100, 120}}, {{100, 100, 120}, {100, 100, 100}}};
    for (const Case &test : cases) {
        BmpBuilder picture(200, 200, 24);
        for (std::uint32_t row = 0; row < 200; ++row)
            for (std::uint32_t x = 0; x < 200; ++x)
                picture.colour(x, row, x < 120 ? test.often : test.rarely);
        // (1, 1) lies on an odd row and column, so it is never sampled and never enters the
        // palette. Its third component, 110, is 10 from both 100 and 120, a tie that index 0 must
        // win.
        picture.colour(1, 1, {100, 100, 110}); // as far from both
        picture.colour(3, 1, {100, 100, 250}); // nearer the colour with 120
        picture.colour(151, 3, {90, 100, 0});  // nearer the colour with 100
        const Converted converted = convert(picture);
        ASSERT_EQ(converted.result, KVBMP_DONE);
        // Of the sampled even columns, 60 lie left of 120 (0 to 118) and 40 from 120 to 198.
        // `often` therefore outnumbers `rarely` and comes first.
        EXPECT_EQ(converted.palette(2), (std::vector<Bgr>{test.often, test.rarely}));
        EXPECT_EQ(converted.paletteEntry(2), (Bgr{0, 0, 0}));
        // Index 0 holds `often` in both cases, showing the tie goes to the lower index whichever
        // colour that is.
        EXPECT_EQ(converted.index(1, 1), 0u);
        EXPECT_EQ(converted.paletteEntry(converted.index(3, 1)), (Bgr{100, 100, 120}));
        EXPECT_EQ(converted.paletteEntry(converted.index(151, 3)), (Bgr{100, 100, 100}));
        EXPECT_EQ(converted.index(0, 0), 0u);
        // (199, 199) is unsampled but holds `rarely` exactly, so its nearest entry is that colour
        // itself at index 1.
        EXPECT_EQ(converted.index(199, 199), 1u);
    }
}

TEST(Convert24to8Bits, KeepsFirstSeenOrderAmongEqualCountsOfUpToTenColours)
{
    struct Case
    {
        std::string name;
        std::vector<unsigned> pixels; // colour numbers in sampling order
        std::vector<unsigned> expected;
    };
    // In "mixed" the counts are colour 0: 3, colours 3, 1 and 4: 2 each, and colour 2: 1. Colours
    // 3, 1 and 4 tie and keep their first-seen order, giving 0, 3, 1, 4, 2.
    const std::vector<Case> cases = {
        {"ten equal",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"mixed", {3, 1, 0, 3, 2, 1, 4, 0, 0, 4}, {0, 3, 1, 4, 2}},
        {"one", {5, 5, 5, 5}, {5}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // A single row no wider than 20 pixels is fully sampled, so sampling order is left to
        // right.
        BmpBuilder picture(static_cast<std::uint32_t>(test.pixels.size()), 1, 24);
        for (std::uint32_t x = 0; x < test.pixels.size(); ++x)
            picture.colour(x, 0, spacedColour(test.pixels[x] + 9));
        const Converted converted = convert(picture);
        ASSERT_EQ(converted.result, KVBMP_DONE);
        std::vector<Bgr> expected;
        for (unsigned colour : test.expected)
            expected.push_back(spacedColour(colour + 9));
        EXPECT_EQ(converted.palette(static_cast<unsigned>(expected.size())), expected);
        // The entry after the last used one must still be zero, so no extra colour was added.
        EXPECT_EQ(converted.paletteEntry(static_cast<unsigned>(expected.size())), (Bgr{0, 0, 0}));
    }
}

TEST(Convert24to8Bits, MergesThe251stColourIntoItsNearestNeighbourWhichKeepsItsColour)
{
    // 250 spaced colours, colour i on 252 - i pixels, and one rare colour on
    // 2 pixels: 251 x 127 pixels, all sampled. The rare colour's count moves
    // to its receiver, which may then outnumber colour 0.
    struct Case
    {
        std::string name;
        Bgr rare;
        unsigned receiver;
        std::vector<unsigned> firstEntries;
    };
    // Colour 0 is {0, 0, 16} and colour 1 is {32, 0, 16}. {33, 1, 17} lies at squared distance
    // 1091 from colour 0 and 3 from colour 1. {16, 0, 16} lies at 256 from both.
    const Case cases[] = {
        {"nearest is colour 1", {33, 1, 17}, 1, {1, 0, 2}},
        // As far from colour 0 as from colour 1: the lower index wins.
        {"tie", {16, 0, 16}, 0, {0, 1, 2}},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<Bgr> colours;
        std::vector<unsigned> counts;
        for (unsigned i = 0; i < 250; ++i) {
            colours.push_back(spacedColour(i));
            // The counts run from 252 down to 3, all above the rare colour's 2, so the rare colour
            // is sorted last and is the one merged. Together they total 31877 pixels, which is 251
            // * 127.
            counts.push_back(252 - i);
        }
        colours.push_back(test.rare);
        counts.push_back(2);
        const BmpBuilder picture = pictureOfCounts(251, 127, colours, counts);
        const Converted converted = convert(picture);
        ASSERT_EQ(converted.result, KVBMP_DONE);
        std::vector<Bgr> expected;
        for (unsigned colour : test.firstEntries)
            expected.push_back(colours[colour]);
        // Only the first three entries can change order; the receiver gains 2, making 253 for
        // colour 1 (above 252) or 254 for colour 0.
        expected.insert(expected.end(), colours.begin() + 3, colours.begin() + 250);
        EXPECT_EQ(converted.palette(250), expected);
        // Merging moves only the count; the receiver's colour is not blended with the rare one.
        EXPECT_FALSE(converted.paletteHolds(test.rare));
        for (std::uint32_t row = 0; row < 127; ++row)
            for (std::uint32_t x = 0; x < 251; ++x) {
                const Bgr seen = picture.colourAt(x, row);
                // Pixels of the merged colour must be written with the receiver's index, and all
                // others with their own.
                ASSERT_EQ(converted.paletteEntry(converted.index(x, row)),
                          seen == test.rare ? colours[test.receiver] : seen);
            }
    }
}

namespace {

// The reduction worked through step by step as its description reads, on a
// plain table, to give the palette a picture must get.
struct CountedColour
{
    Bgr colour;
    unsigned count = 0;
};
using CountTable = std::vector<CountedColour>;

// Bubble sort by count, highest first, over the inclusive range. Each pass sinks the smallest
// remaining count to `end`. Swapping only on a strictly smaller count leaves equal counts in their
// order, so this sort is stable.
void exchangeNeighboursByCount(CountTable &table, std::size_t first, std::size_t last)
{
    for (std::size_t end = last; end > first; --end)
        for (std::size_t k = first; k < end; ++k)
            if (table[k].count < table[k + 1].count)
                std::swap(table[k], table[k + 1]);
}

// A quicksort by count, highest first, over the inclusive range first to last, with depth counted
// from 1 at the top call. It is not stable, so the order it leaves among equal counts shapes which
// colour is merged next.
void sortByCount(CountTable &table, std::ptrdiff_t first, std::ptrdiff_t last, int depth = 1)
{
    if (first >= last)
        return;
    if (last == first + 1) {
        if (table[first].count < table[last].count)
            std::swap(table[first], table[last]);
        return;
    }
    // A range of at most 10 entries, or a call deeper than 20, is bubble sorted instead of split
    // further, and is then stable.
    if (depth > 20 || last - first < 10) {
        exchangeNeighboursByCount(table, static_cast<std::size_t>(first), static_cast<std::size_t>(last));
        return;
    }
    // The middle entry becomes the pivot; moving it to `first` keeps it out of the partition loop.
    std::swap(table[first], table[(first + last) / 2]);
    const unsigned pivot = table[first].count;
    // Each entry is compared with the pivot once; those of at least its
    // count join the first group, which ends at `firstGroupEnd`.
    std::ptrdiff_t firstGroupEnd = first;
    for (std::ptrdiff_t k = first + 1; k <= last; ++k)
        if (table[k].count >= pivot)
            std::swap(table[++firstGroupEnd], table[k]);
    // The pivot goes to the end of the first group, so every entry before it has at least its
    // count and every entry after has less. The pivot is then in its final place and left out of
    // both recursive calls.
    std::swap(table[first], table[firstGroupEnd]);
    sortByCount(table, first, firstGroupEnd - 1, depth + 1);
    sortByCount(table, firstGroupEnd + 1, last, depth + 1);
}

unsigned squaredDistanceOf(Bgr a, Bgr b)
{
    const int blue = a.blue - b.blue, green = a.green - b.green, red = a.red - b.red;
    // The components are promoted to int, so the differences may be negative; the largest sum, 3 *
    // 255 * 255 = 195075, easily fits.
    return static_cast<unsigned>(blue * blue + green * green + red * red);
}

// The palette of a picture whose every pixel is sampled.
std::vector<Bgr> reducedPalette(const BmpBuilder &picture)
{
    // Distinct colours are listed in the order they are first met, row 0 first and left to right.
    CountTable table;
    for (std::uint32_t row = 0; row < picture.height(); ++row)
        for (std::uint32_t x = 0; x < picture.width(); ++x) {
            const Bgr colour = picture.colourAt(x, row);
            auto found = std::find_if(table.begin(), table.end(),
                                      [&](const CountedColour &entry) { return entry.colour == colour; });
            if (found == table.end())
                table.push_back({colour, 1});
            else
                ++found->count;
        }
    std::size_t n = table.size();
    // The table is re-sorted once every t merges, where t is a tenth of the starting number of
    // colours; 600 colours give t = 60.
    const std::size_t t = n / 10;
    std::size_t mergeCounter = t;
    while (n > 250) {
        // mergeCounter starts equal to t, so the first pass always sorts before any merge.
        if (mergeCounter == t) {
            unsigned smallest = table[0].count;
            for (std::size_t i = 1; i < n; ++i)
                smallest = std::min(smallest, table[i].count);
            // Every entry with the smallest count is swapped toward the back, and the rest are
            // sorted by count over 0 to `front`. The order of the smallest entries among
            // themselves comes from the swaps alone.
            std::size_t front = 0, back = n - 1;
            while (front < back) {
                if (table[front].count == smallest)
                    std::swap(table[front], table[back--]);
                else
                    ++front;
            }
            // `front` may itself hold a smallest count. Including it is harmless, since it sorts
            // to the end of the range.
            sortByCount(table, 0, static_cast<std::ptrdiff_t>(front));
            mergeCounter = 0;
        }
        // The last live entry is merged, but between re-sorts the table is not re-ordered. A count
        // raised by a merge therefore moves nothing until the next re-sort.
        const CountedColour last = table[n - 1];
        std::size_t nearest = 0;
        // Only a strictly smaller distance replaces `nearest`, so ties go to the lowest index, as
        // in the converter.
        for (std::size_t i = 1; i < n - 1; ++i)
            if (squaredDistanceOf(table[i].colour, last.colour) <
                squaredDistanceOf(table[nearest].colour, last.colour))
                nearest = i;
        // The merged entry's colour is dropped; only its count moves to the receiver.
        table[nearest].count += last.count;
        --n;
        ++mergeCounter;
    }
    // A final full sort gives the palette order of the remaining 250 or fewer colours.
    sortByCount(table, 0, static_cast<std::ptrdiff_t>(n) - 1);
    std::vector<Bgr> palette;
    for (std::size_t i = 0; i < n; ++i)
        palette.push_back(table[i].colour);
    return palette;
}

} // namespace

TEST(Convert24to8Bits, MergesTheRarestColoursWithARegularReSortOfTheTable)
{
    // 600 colours on 100 x 80 pixels, all sampled; most are rare, with many
    // equal counts, so 350 merges run over six re-sorts, every 60 merges, and
    // which colour goes next depends on the order each re-sort leaves.
    std::mt19937 random(5);
    std::vector<Bgr> colours;
    std::set<std::uint32_t> seen;
    // Colours are drawn until 600 distinct ones exist, so no colour is counted twice.
    while (colours.size() < 600) {
        const Bgr colour{static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                         static_cast<std::uint8_t>(random())};
        if (seen.insert(colourWord(colour)).second)
            colours.push_back(colour);
    }
    std::vector<unsigned> counts;
    unsigned total = 0;
    // Most of the first 599 colours get 1 to 4 pixels, many of them equal. About one in eight gets
    // up to 39 more.
    for (std::size_t i = 0; i + 1 < colours.size(); ++i) {
        unsigned count = 1 + random() % 4;
        if (random() % 8 == 0)
            count += random() % 40;
        counts.push_back(count);
        total += count;
    }
    ASSERT_LT(total, 8000u);
    // The last colour takes every remaining pixel so the counts fill exactly 100 * 80.
    counts.push_back(8000 - total);
    const BmpBuilder picture = pictureOfCounts(100, 80, colours, counts);

    // The expected palette comes from the step-by-step model above, so an order that differs after
    // any re-sort shows up as a mismatch.
    const std::vector<Bgr> expected = reducedPalette(picture);
    ASSERT_EQ(expected.size(), 250u);
    const Converted converted = convert(picture);
    ASSERT_EQ(converted.result, KVBMP_DONE);
    EXPECT_EQ(converted.palette(250), expected);
}

TEST(Convert24to8Bits, RefusesWhatItCannotReadWithoutCreatingAnOutput)
{
    BmpBuilder palette(4, 4, 8);
    palette.entry(0, kBmpRed);
    std::string compressed = BmpBuilder(4, 4, 24).bytes();
    // Offset 30 is the compression field, 18 the width and 22 the height.
    patch32(compressed, 30, 1);
    std::string noWidth = BmpBuilder(4, 4, 24).bytes();
    patch32(noWidth, 18, 0);
    std::string noHeight = BmpBuilder(4, 4, 24).bytes();
    patch32(noHeight, 22, 0);
    std::string shortOfPixels = BmpBuilder(4, 4, 24).bytes();
    shortOfPixels.resize(shortOfPixels.size() - 1);
    struct Case
    {
        std::string name;
        std::string input;
        std::int32_t result;
    };
    // Every case must fail without leaving an output. The empty file fails earlier than the
    // others, with a mapping error rather than NOT_USABLE.
    const Case cases[] = {
        {"8 bits", palette.bytes(), KVBMP_NOT_USABLE},
        {"compressed", compressed, KVBMP_NOT_USABLE},
        {"width 0", noWidth, KVBMP_NOT_USABLE},
        {"height 0", noHeight, KVBMP_NOT_USABLE},
        {"pixels cut short", shortOfPixels, KVBMP_NOT_USABLE},
        {"empty file", "", KVBMP_MAP_FAILED},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        const Converted converted = convert(test.input);
        EXPECT_EQ(converted.result, test.result);
        EXPECT_FALSE(converted.written);
    }
    TempFolder folder;
    // A missing input must be reported before any output is created.
    EXPECT_EQ(Convert24to8Bits((folder / "missing.bmp").c_str(), (folder / "out.bmp").c_str()),
              KVBMP_OPEN_FAILED);
    EXPECT_FALSE(std::filesystem::exists(folder / "out.bmp"));
}

TEST(Convert24to8Bits, ReportsOutputsThatCannotBeCreatedOrWritten)
{
    TempFolder folder;
    const std::string input = BmpBuilder(3, 2, 24).bytes();
    writeFile(folder / "in.bmp", input);
    // The input is reached through three names so that writing over it is refused however it is
    // named.
    std::filesystem::create_hard_link(folder / "in.bmp", folder / "hard.bmp");
    std::filesystem::create_symlink(folder / "in.bmp", folder / "soft.bmp");
    const std::filesystem::path in = folder / "in.bmp";

    // The folder "no" does not exist, so the output cannot be created.
    EXPECT_EQ(Convert24to8Bits(in.c_str(), (folder / "no" / "out.bmp").c_str()), KVBMP_CREATE_FAILED);
    for (const char *same : {"in.bmp", "hard.bmp", "soft.bmp"}) {
        EXPECT_EQ(Convert24to8Bits(in.c_str(), (folder / same).c_str()), KVBMP_CREATE_FAILED) << same;
        EXPECT_EQ(readFile(in), input) << same;
    }
    // On Linux, writes to /dev/full fail for lack of space, while opening it succeeds.
    EXPECT_EQ(Convert24to8Bits(in.c_str(), "/dev/full"), KVBMP_WRITE_FAILED);

    // An existing output is replaced, not overwritten in part.
    writeFile(folder / "out.bmp", std::string(5000, 'x'));
    EXPECT_EQ(Convert24to8Bits(in.c_str(), (folder / "out.bmp").c_str()), KVBMP_DONE);
    // 1086 bytes is a 3 x 2 output, so none of the 5000 bytes already there remain.
    EXPECT_EQ(std::filesystem::file_size(folder / "out.bmp"), 1086u);
}

TEST(Convert24to8Bits, AnswersFifteenAndCreatesNothingWhenTheColourTableCannotGrow)
{
    // 110 x 110 pixels, all sampled, of 12100 colours: the table grows once.
    BmpBuilder picture(110, 110, 24);
    for (std::uint32_t row = 0; row < 110; ++row)
        for (std::uint32_t x = 0; x < 110; ++x)
            picture.colour(x, row, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(row), 7});
    struct Case
    {
        std::size_t limit; // table entries
        std::int32_t result;
    };
    const Case cases[] = {{5000, KVBMP_OUT_OF_MEMORY}, {10000, KVBMP_OUT_OF_MEMORY}, {20000, KVBMP_DONE}};
    for (const Case &test : cases) {
        SCOPED_TRACE(test.limit);
        // The limit is counted in bytes of ColourCount entries. 12100 colours fit within 20000
        // entries but not within 10000 or 5000.
        kvbmp::setAllocationLimit(test.limit * sizeof(kvbmp::ColourCount));
        const Converted converted = convert(picture);
        // Reset straight after the call, so the limit covers only this one conversion.
        kvbmp::setAllocationLimit(0);
        EXPECT_EQ(converted.result, test.result);
        EXPECT_EQ(converted.written, test.result == KVBMP_DONE);
    }
}

TEST(Convert24to8Bits, ConversionsSideBySideGiveWhatEachGivesAlone)
{
    std::vector<std::string> inputs;
    std::vector<Converted> alone;
    for (unsigned seed = 0; seed < 4; ++seed) {
        std::mt19937 random(seed);
        BmpBuilder picture(90, 70, 24);
        for (std::uint32_t row = 0; row < 70; ++row)
            for (std::uint32_t x = 0; x < 90; ++x)
                picture.colour(x, row, spacedColour(random() % 256));
        inputs.push_back(picture.bytes());
        // Each picture is first converted alone, giving a reference for the concurrent run.
        alone.push_back(convert(inputs.back()));
    }
    std::vector<Converted> together(inputs.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        threads.emplace_back([&, i] { together[i] = convert(inputs[i]); });
    for (std::thread &thread : threads)
        thread.join();
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(together[i].result, KVBMP_DONE);
        EXPECT_EQ(together[i].bytes, alone[i].bytes);
    }
}

namespace {

std::vector<kvbmp::ColourCount> tableOfCounts(const std::vector<std::uint32_t> &counts)
{
    std::vector<kvbmp::ColourCount> table;
    for (std::size_t i = 0; i < counts.size(); ++i)
        table.push_back({{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 0}, 0, counts[i]});
    return table;
}

// The order a stable sort by count, highest first, gives.
std::vector<kvbmp::ColourCount> stablyOrdered(std::vector<kvbmp::ColourCount> table, std::size_t first,
                                              std::size_t last)
{
    // `last` is inclusive, hence last + 1.
    std::stable_sort(table.begin() + first, table.begin() + last + 1,
                     [](const auto &x, const auto &y) { return x.count > y.count; });
    return table;
}

bool sameEntries(const std::vector<kvbmp::ColourCount> &x, const std::vector<kvbmp::ColourCount> &y)
{
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const auto &a, const auto &b) {
        return a.colour == b.colour && a.count == b.count;
    });
}

} // namespace

TEST(SortColors, OrdersOnlyTheRangeByCountAndBubbleSortsSmallOrDeepRangesStably)
{
    std::mt19937 random(3);
    std::vector<std::uint32_t> counts(600);
    for (auto &count : counts)
        count = random() % 40; // many equal counts
    const auto table = tableOfCounts(counts);

    auto bubbled = table;
    // The bubble sort must match a stable sort exactly, equal counts included.
    kvbmp::BubbleSortColors(bubbled, 5, 590);
    EXPECT_TRUE(sameEntries(bubbled, stablyOrdered(table, 5, 590)));

    auto sorted = table;
    // With 586 entries and many equal counts, SortColors is only checked for descending order, the
    // same entries, and unchanged entries outside 5 to 590.
    kvbmp::SortColors(sorted, 5, 590);
    EXPECT_TRUE(std::is_sorted(sorted.begin() + 5, sorted.begin() + 591,
                               [](const auto &x, const auto &y) { return x.count > y.count; }));
    EXPECT_TRUE(
        std::is_permutation(sorted.begin(), sorted.end(), table.begin(), [](const auto &x, const auto &y) {
            return x.colour == y.colour && x.count == y.count;
        }));
    // The entries before 5 and after 590 must stay in place.
    EXPECT_TRUE(std::equal(sorted.begin(), sorted.begin() + 5, table.begin(),
                           [](const auto &x, const auto &y) { return x.colour == y.colour; }));
    EXPECT_TRUE(std::equal(sorted.begin() + 591, sorted.end(), table.begin() + 591,
                           [](const auto &x, const auto &y) { return x.colour == y.colour; }));

    // Called from depth 20 a sort is deeper than 20: it bubble sorts, so it is stable.
    auto deep = table;
    kvbmp::SortColors(deep, 0, 599, 20);
    EXPECT_TRUE(sameEntries(deep, stablyOrdered(table, 0, 599)));
    // Ten entries are bubble sorted too; two are swapped only for a smaller first count.
    auto small = table;
    kvbmp::SortColors(small, 100, 109);
    EXPECT_TRUE(sameEntries(small, stablyOrdered(table, 100, 109)));
    // The counts 4 and 4 are equal and stay as they are; 3 and 9 are swapped. The result equals a
    // stable sort of 2 to 3 alone.
    auto pair = tableOfCounts({4, 4, 3, 9});
    kvbmp::SortColors(pair, 0, 1);
    kvbmp::SortColors(pair, 2, 3);
    EXPECT_TRUE(sameEntries(pair, stablyOrdered(tableOfCounts({4, 4, 3, 9}), 2, 3)));
}

TEST(NearestColour, SearchesGiveWhatAFullScanGivesWithTheLowestIndexOnTies)
{
    std::mt19937 random(11);
    // Few levels make equal distances common.
    auto randomColour = [&](int levels) {
        // The spacing spreads the levels over 0 to 255: 4 levels give 0, 85, 170 and 255, and 16
        // levels step by 17.
        const int spacing = 255 / (levels - 1);
        return kvbmp::Colour{static_cast<std::uint8_t>(random() % levels * spacing),
                             static_cast<std::uint8_t>(random() % levels * spacing),
                             static_cast<std::uint8_t>(random() % levels * spacing)};
    };
    // The reference answer checks entries 0 to count - 1 and moves only on a strictly smaller
    // distance, so the lowest index wins ties.
    auto fullScan = [](const std::vector<kvbmp::ColourCount> &table, std::size_t count,
                       kvbmp::Colour colour) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < count; ++i)
            if (kvbmp::squaredDistance(table[i].colour, colour) <
                kvbmp::squaredDistance(table[best].colour, colour))
                best = i;
        return best;
    };
    for (const int levels : {4, 16, 256}) {
        SCOPED_TRACE(levels);
        std::vector<kvbmp::ColourCount> palette(250);
        for (auto &entry : palette)
            entry.colour = randomColour(levels);
        kvbmp::PaletteMatcher matcher(palette);
        for (int query = 0; query < 20000; ++query) {
            // With 2 * levels - 1 levels the queries fall both on and halfway between palette
            // levels. For example, 7 levels step by 42, giving many equal distances.
            const kvbmp::Colour colour = randomColour(levels == 256 ? 256 : 2 * levels - 1);
            ASSERT_EQ(matcher.nearest(colour), fullScan(palette, palette.size(), colour));
        }

        std::vector<kvbmp::ColourCount> table(1500);
        for (auto &entry : table)
            entry.colour = randomColour(levels);
        kvbmp::ShrinkingColourSearch search;
        // The search is built over the whole table once, and then each step drops the last entry
        // before querying. This mirrors the merge loop, where the last colour looks for its
        // nearest among those before it.
        search.rebuild(table, table.size());
        for (std::size_t count = table.size(); count > 1; --count) {
            search.removeLast();
            // The query is the colour just removed, matched against the count - 1 entries still in
            // the search.
            ASSERT_EQ(search.nearest(table, table[count - 1].colour),
                      fullScan(table, count - 1, table[count - 1].colour));
        }
    }
}
