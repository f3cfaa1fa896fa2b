// The in-place palette and pixel edits: recolouring, dithering, merging,
// flashing and clearing the marks of a palette bitmap.
#include "KvBmp.h"
#include "bitmap_view.h"
#include "bmp_builder.h"
#include "file_access.h"
#include "palette_edits.h"
#include "write_back_seams.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace zel::test;

namespace {

// This is the Bgr form of green, used wherever palette entries are built or compared.
constexpr Bgr kGreen = kBmpGreen;
// Colour words keep their colour in the upper three bytes. The low byte is ignored, as
// ColourWordsIgnoreTheirLowByte shows.
constexpr std::uint32_t kWhiteWord = 0xFFFFFF00u;
constexpr std::uint32_t kGreenWord = 0x00FF0000u;

// Reads back what an edit left, by the file format alone.
struct Entry
{
    // The palette entry's colour, in the file's blue, green, red byte order.
    Bgr colour;
    // The fourth byte of a palette entry, which the edits use as a mark. An entry with mark 1 is
    // skipped by swaps, and a free entry is marked 1 when it is claimed.
    std::uint8_t mark;
    friend bool operator==(const Entry &, const Entry &) = default;
};

Entry entryOf(const std::string &file, unsigned index)
{
    // The palette begins at 54, after the 14-byte file header and the 40-byte information header,
    // and each entry takes 4 bytes. For example, entry 3 starts at 66.
    const std::size_t at = 54 + 4 * std::size_t{index};
    return {{static_cast<std::uint8_t>(file[at]), static_cast<std::uint8_t>(file[at + 1]),
             static_cast<std::uint8_t>(file[at + 2])},
            static_cast<std::uint8_t>(file[at + 3])};
}

unsigned indexOf(const std::string &file, std::uint32_t x, std::uint32_t row)
{
    // The width is at offset 18 and the bit count at 28. Only the low byte of the bit count is
    // read, which is enough for 1, 4 and 8.
    const std::uint32_t width = read32(file, 18);
    const unsigned bits = static_cast<unsigned char>(file[28]);
    // Each row is padded to a multiple of 4 bytes. For example, width 5 at 4 bits gives (20 + 31)
    // / 32 * 4 = 4 bytes.
    const std::size_t stride = (width * bits + 31) / 32 * 4;
    const auto byteAt = [&](std::size_t offset) {
        // Offset 10 holds where the pixel data starts. Row counts stored rows, so row 0 is the
        // bottom of the picture.
        return static_cast<unsigned char>(file[read32(file, 10) + row * stride + offset]);
    };
    switch (bits) {
    case 1:
        // In 1-bit rows, the most significant bit is the leftmost pixel.
        return byteAt(x / 8) >> (7 - x % 8) & 1;
    case 4:
        // In 4-bit rows, the high nibble holds the even pixel and the low nibble the odd one.
        return x % 2 == 0 ? byteAt(x / 2) >> 4 : byteAt(x / 2) & 15;
    default:
        // Any other depth is read as one byte per pixel.
        return byteAt(x);
    }
}

// Pixel indices as hex digits, one string per stored row (bottom row first).
std::vector<std::string> indexRows(const std::string &file)
{
    std::vector<std::string> rows;
    for (std::uint32_t row = 0; row < read32(file, 22); ++row) {
        std::string line;
        for (std::uint32_t x = 0; x < read32(file, 18); ++x) {
            const unsigned index = indexOf(file, x, row);
            // An index of 16 or more, possible only at 8 bits, shows as '*' so that each string
            // keeps one character per pixel.
            line += index < 16 ? "0123456789ABCDEF"[index] : '*';
        }
        rows.push_back(line);
    }
    return rows;
}

std::string pixelBytes(const std::string &file)
{
    // Everything from the pixel offset to the end of the file, row padding included.
    return file.substr(read32(file, 10));
}

std::string headerCounts(const std::string &file)
{
    // Offsets 46 to 53 hold the colours-used and important-colours counts. The edits that clear
    // them zero all 8 bytes.
    return file.substr(46, 8);
}

class PaletteEdits : public ::testing::Test
{
protected:
    // Overwrites the fixture's single picture file, so each step of a test starts from the given
    // bytes.
    void put(const std::string &bytes) { writeFile(path_, bytes); }
    std::string got() const { return readFile(path_); }
    const char *path() const { return path_.c_str(); }

    TempFolder folder_;
    // path_ is declared after folder_, so folder_ is already built when the initialiser reads it.
    std::string path_ = (folder_ / "picture.bmp").string();
};

TEST_F(PaletteEdits, ColorSwapChangesUnmarkedEntriesOnceUntilTheMarksAreCleared)
{
    // Entries: 0 is white, 1 is red, 2 is black, and 3 is red with mark 1. The counts are set so
    // that clearing them can be seen.
    put(BmpBuilder(3, 2, 8)
            .palette({kBmpWhite, kBmpRed, kBmpBlack, kBmpRed})
            .entry(3, kBmpRed, 1)
            .coloursUsed(4, 4)
            .index(1, 0, 1)
            .bytes());

    // The swap turns unmarked entry 1 green and marks it, and it zeroes both colour counts.
    ASSERT_EQ(ColorSwap(path(), colourWord(kBmpRed), colourWord(kGreen)), KVBMP_DONE);
    std::string file = got();
    EXPECT_EQ(entryOf(file, 1), (Entry{kGreen, 1}));
    EXPECT_EQ(entryOf(file, 3), (Entry{kBmpRed, 1})) << "a marked entry is never swapped";
    EXPECT_EQ(headerCounts(file), std::string(8, '\0'));

    // After the first swap, green exists only in entry 1, which is now marked. So the second swap
    // finds no unmarked green and leaves the file byte for byte as it was, yet it still answers
    // done.
    ASSERT_EQ(ColorSwap(path(), colourWord(kGreen), colourWord(kBmpBlue)), KVBMP_DONE);
    EXPECT_EQ(got(), file) << "the only green entry is marked";

    // Once the marks are cleared, entry 1 can be swapped again.
    ASSERT_EQ(CleanBMP(path()), KVBMP_DONE);
    file = got();
    EXPECT_EQ(entryOf(file, 1), (Entry{kGreen, 0}));
    EXPECT_EQ(entryOf(file, 3), (Entry{kBmpRed, 0}));

    ASSERT_EQ(ColorSwap(path(), colourWord(kGreen), colourWord(kBmpBlue)), KVBMP_DONE);
    EXPECT_EQ(entryOf(got(), 1), (Entry{kBmpBlue, 1}));
    // Swaps change only the palette: the pixel bytes are the same as before the swap.
    EXPECT_EQ(pixelBytes(got()), pixelBytes(file));
}

TEST_F(PaletteEdits, ColourWordsIgnoreTheirLowByte)
{
    put(BmpBuilder(2, 1, 8).palette({kBmpWhite, kBmpRed}).bytes());
    // The low bytes 7F and C3 differ from those in colourWord, yet red is still found and green
    // written. Entry 1 sits at 58 = 54 + 4, and the swap sets its mark to 1.
    ASSERT_EQ(ColorSwap(path(), 0x0000FF7Fu, 0x00FF00C3u), KVBMP_DONE); // red to green
    EXPECT_EQ(got().substr(58, 4), std::string("\x00\xFF\x00\x01", 4));
    // Flash turns white into black and leaves the mark of entry 0 at 0.
    ASSERT_EQ(Flash(path(), 0xFFFFFF7Fu), KVBMP_DONE); // white
    EXPECT_EQ(entryOf(got(), 0), (Entry{kBmpBlack, 0}));
    // The low byte 01 does not stop green from being matched in entry 1.
    ASSERT_EQ(MergeColors(path(), 0x00FF0001u, 1), KVBMP_DONE); // green is there
}

TEST_F(PaletteEdits, OnlyTheSwapsAndMergeColorsClearTheColourCounts)
{
    struct Case
    {
        const char *name;
        std::function<std::int32_t(const char *)> edit;
        bool clears;
    };
    const std::vector<Case> cases = {
        {"ColorSwap", [](const char *p) { return ColorSwap(p, colourWord(kBmpRed), colourWord(kGreen)); },
         true},
        {"DitheredColorSwap", [](const char *p) { return DitheredColorSwap(p, colourWord(kBmpRed), 3, 1); },
         true},
        {"MergeColors", [](const char *p) { return MergeColors(p, colourWord(kBmpRed), 100); }, true},
        {"MergeBandW", [](const char *p) { return MergeBandW(p); }, false},
        {"MergePixels", [](const char *p) { return MergePixels(p, colourWord(kBmpRed)); }, false},
        {"Flash", [](const char *p) { return Flash(p, colourWord(kBmpRed)); }, false},
        {"CleanBMP", [](const char *p) { return CleanBMP(p); }, false},
    };
    // A 4-bit picture whose pixels all use entry 1 (red), with counts of 3 and 2.
    const std::string original =
        BmpBuilder(4, 2, 4).palette({kBmpWhite, kBmpRed, kBmpBlack}).fillIndex(1).coloursUsed(3, 2).bytes();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        put(original);
        ASSERT_EQ(c.edit(path()), KVBMP_DONE);
        // The edits that clear expect 8 zero bytes; the others expect the original counts
        // untouched.
        const std::string counts = c.clears ? std::string(8, '\0') : original.substr(46, 8);
        EXPECT_EQ(headerCounts(got()), counts);
        EXPECT_EQ(got().size(), original.size());
        // Nothing in the header before the counts changes, and neither does the file's size.
        EXPECT_EQ(got().substr(0, 46), original.substr(0, 46));
    }
}

// ---- DitheredColorSwap ----

TEST_F(PaletteEdits, DitherClaimsFreeEntriesAndDrawsTheCheckerboardFromTheBottomLeft)
{
    // Entry 1 is marked but unused, entry 2 unmarked white but used: neither is free.
    put(BmpBuilder(4, 2, 8)
            .entry(0, kGreen)
            .entry(1, kBmpRed, 1)
            .entry(2, kBmpWhite)
            .entry(5, kGreen)
            .fillIndex(0)
            .index(3, 1, 2)
            .index(2, 1, 5)
            .coloursUsed(6, 6)
            .bytes());
    // Pattern 3 needs white and black, and neither exists as a marked entry. So the two first free
    // entries, 3 and 4, are claimed: entry 1 is marked, and entry 2 is used by pixel (3, 1).
    ASSERT_EQ(DitheredColorSwap(path(), kGreenWord, 3, 1), KVBMP_DONE);
    const std::string file = got();
    // Each claimed entry gets its colour and mark 1.
    EXPECT_EQ(entryOf(file, 3), (Entry{kBmpWhite, 1}));
    EXPECT_EQ(entryOf(file, 4), (Entry{kBmpBlack, 1}));
    EXPECT_EQ(entryOf(file, 1), (Entry{kBmpRed, 1}));
    // Only the first green entry is the target; entry 5 keeps its pixel.
    EXPECT_EQ(indexRows(file), (std::vector<std::string>{"3434", "4352"}));
    // DitheredColorSwap clears the counts as ColorSwap does.
    EXPECT_EQ(headerCounts(file), std::string(8, '\0'));
}

TEST_F(PaletteEdits, DitherReusesMarkedEntriesOfItsColours)
{
    // Black is in entry 0 (marked) and entry 2 (unmarked), and white is in marked entry 3.
    put(BmpBuilder(2, 1, 4)
            .entry(0, kBmpBlack, 1)
            .entry(1, kBmpRed)
            .entry(2, kBmpBlack)
            .entry(3, kBmpWhite, 1)
            .entry(4, kBmpBlue, 1)
            .fillIndex(1)
            .bytes());
    // Only the marked black is reused. The unmarked black in entry 2 is neither reused nor
    // claimed.
    ASSERT_EQ(DitheredColorSwap(path(), colourWord(kBmpRed), 2, 1), KVBMP_DONE);
    // Pattern 2 starts K K at row 0: black is the marked entry 0.
    EXPECT_EQ(indexRows(got()), (std::vector<std::string>{"00"}));

    // Marked white at entry 0 and marked blue at entry 7, with both pixels green.
    put(BmpBuilder(2, 1, 4)
            .entry(0, kBmpWhite, 1)
            .entry(1, kGreen)
            .entry(7, kBmpBlue, 1)
            .fillIndex(1)
            .bytes());
    // Pattern 8 is pattern 3 with the second colour, and select 2 makes that colour blue. Row 0
    // begins W C, so the pixels go to 0 and 7, and no free entry is claimed.
    ASSERT_EQ(DitheredColorSwap(path(), kGreenWord, 8, 2), KVBMP_DONE);
    EXPECT_EQ(indexRows(got()), (std::vector<std::string>{"07"}));
}

TEST_F(PaletteEdits, DitherFailuresKeepWhatWasClaimedBefore)
{
    // All nine pixels use entry 0, green. Entries 1 and up are free.
    const std::string picture = BmpBuilder(3, 3, 8).entry(0, kGreen).coloursUsed(1, 1).bytes();

    put(picture);
    // Pattern 5 is unknown, but white is claimed (entry 1, marked) before the pattern is refused.
    // The counts are cleared too, and no pixel moves.
    EXPECT_EQ(DitheredColorSwap(path(), kGreenWord, 5, 1), KVBMP_OUT_OF_RANGE);
    std::string file = got();
    EXPECT_EQ(entryOf(file, 1), (Entry{kBmpWhite, 1}));
    EXPECT_EQ(entryOf(file, 2), (Entry{kBmpBlack, 0})) << "an unknown pattern claims no second entry";
    EXPECT_EQ(headerCounts(file), std::string(8, '\0'));
    EXPECT_EQ(pixelBytes(file), pixelBytes(picture));

    // Numbers 0, 1, 6, 12 and the largest word are each refused.
    for (std::uint32_t pattern : {0u, 1u, 6u, 12u, 0xFFFFFFFFu}) {
        put(picture);
        EXPECT_EQ(DitheredColorSwap(path(), kGreenWord, pattern, 2), KVBMP_OUT_OF_RANGE) << pattern;
    }

    put(picture);
    // Pattern 7 with select 1 claims white and red first, and only then finds that no entry holds
    // the target red.
    EXPECT_EQ(DitheredColorSwap(path(), colourWord(kBmpRed), 7, 1), KVBMP_OUT_OF_RANGE)
        << "no red pixel entry";
    file = got();
    EXPECT_EQ(entryOf(file, 1), (Entry{kBmpWhite, 1}));
    EXPECT_EQ(entryOf(file, 2), (Entry{kBmpRed, 1}));
    EXPECT_EQ(pixelBytes(file), pixelBytes(picture));
}

TEST_F(PaletteEdits, DitherWithoutAFreeEntryChangesNothing)
{
    // Every one of the 16 entries is a distinct colour used by a pixel, so none is free.
    BmpBuilder full(16, 1, 4);
    for (unsigned i = 0; i < 16; ++i)
        full.entry(i, Bgr{static_cast<std::uint8_t>(i * 16), 0, 0}).index(i, 0, i);
    full.coloursUsed(16, 16);
    put(full.bytes());
    EXPECT_EQ(DitheredColorSwap(path(), colourWord(Bgr{32, 0, 0}), 3, 1), KVBMP_OUT_OF_RANGE);
    // Nothing was claimed, so the file is byte for byte as before, counts included.
    EXPECT_EQ(got(), full.bytes());

    // White is found; black has no entry to go to.
    const std::string twoBits = BmpBuilder(3, 1, 1).entry(0, kGreen).entry(1, kBmpWhite, 1).bytes();
    // White is found in marked entry 1, so only black needs a free entry, and there is none.
    put(twoBits);
    EXPECT_EQ(DitheredColorSwap(path(), kGreenWord, 3, 1), KVBMP_OUT_OF_RANGE);
    EXPECT_EQ(got(), twoBits);
}

// The dither pattern table written out as the eight patterns are described: letters per
// row, rows from the bottom, some patterns derived from others.
std::vector<std::string> patternRows(std::uint32_t pattern)
{
    // Appends copies of the given rows in turn until there are 8. For example, rows A and B become
    // ABABABAB.
    auto repeat = [](std::vector<std::string> rows) {
        const std::size_t count = rows.size();
        while (rows.size() < 8)
            rows.push_back(rows[rows.size() - count]);
        return rows;
    };
    // Returns the rows with every letter 'from' turned into 'to'.
    auto replace = [](std::vector<std::string> rows, char from, char to) {
        for (std::string &row : rows)
            for (char &letter : row)
                letter = letter == from ? to : letter;
        return rows;
    };
    switch (pattern) {
    case 2:
        return repeat({"KKWKKKWK", "WKKKWKKK", "KKKWKKKW", "KWKKKWKK"});
    case 3:
        return repeat({"WKWKWKWK", "KWKWKWKW"});
    case 4:
        return repeat({"WWKWWWKW", "KWWWKWWW", "WWWKWWWK", "WKWWWKWW"});
    case 7:
    case 8:
    case 9:
        // Patterns 7 to 9 are patterns 2 to 4 with the second colour C in place of black.
        return replace(patternRows(pattern - 5), 'K', 'C');
    case 10:
        return {"WWCWWCWC", "CWWCWWCW", "WCCWWCWW", "WWCWCWWC",
                "CWWWCWCW", "CCWWWWCW", "WWWCWCWC", "CWCWCWWW"};
    case 11:
        // Pattern 11 is pattern 10 drawn with black.
        return replace(patternRows(10), 'C', 'K');
    }
    // Any other number has no table, and the test below asserts 8 rows.
    return {};
}

TEST_F(PaletteEdits, DitherPatternsCoverThePictureFromRowZeroAtTheBottom)
{
    struct Pattern
    {
        std::uint32_t number;
        unsigned whiteEighths;
    };
    // whiteEighths is the share of white in eighths. For example, pattern 3 alternates, which
    // gives 4 of 8.
    const std::vector<Pattern> patterns = {{2, 2}, {3, 4}, {4, 6}, {7, 2}, {8, 4}, {9, 6}, {10, 5}, {11, 5}};
    for (unsigned bits : {4u, 8u}) {
        for (std::int32_t select : {1, 2}) {
            for (const Pattern &pattern : patterns) {
                SCOPED_TRACE(testing::Message()
                             << bits << " bits, select " << select << ", pattern " << pattern.number);
                // Entry 0 is the colour; 1, 2 and 3 are free: white and the one
                // other entry the pattern draws with take 1 and 2, entry 3 stays free.
                put(BmpBuilder(16, 16, bits).entry(0, kGreen).entry(5, kBmpBlue).entry(6, kBmpRed).bytes());
                // Entries 5 (blue) and 6 (red) hold the second colours but are unmarked, so a new
                // entry 2 is claimed instead of reusing them.
                ASSERT_EQ(DitheredColorSwap(path(), kGreenWord, pattern.number, select), KVBMP_DONE);
                const std::string file = got();
                const std::vector<std::string> table = patternRows(pattern.number);
                ASSERT_EQ(table.size(), 8u);
                // A table draws with C or with K throughout, so its first two rows tell which.
                const bool coloured =
                    table[0].find('C') != std::string::npos || table[1].find('C') != std::string::npos;
                EXPECT_EQ(entryOf(file, 1), (Entry{kBmpWhite, 1}));
                // Black, or for the coloured patterns red with select 1 and blue with select 2.
                EXPECT_EQ(entryOf(file, 2),
                          (Entry{coloured ? (select == 2 ? kBmpBlue : kBmpRed) : kBmpBlack, 1}));
                EXPECT_EQ(entryOf(file, 3), (Entry{kBmpBlack, 0}))
                    << "an entry the pattern does not use was claimed";
                unsigned whites = 0;
                for (std::uint32_t row = 0; row < 16; ++row) {
                    std::string expected;
                    // The 8 x 8 table is tiled from the bottom-left pixel. Index 1 is white and
                    // index 2 the other colour.
                    for (std::uint32_t x = 0; x < 16; ++x)
                        expected += table[row % 8][x % 8] == 'W' ? '1' : '2';
                    EXPECT_EQ(indexRows(file)[row], expected) << "row " << row;
                    whites += static_cast<unsigned>(std::count(expected.begin(), expected.end(), '1'));
                }
                // 256 pixels in all. For example, pattern 3 gives 128 whites, and 128 * 8 == 4 *
                // 256.
                EXPECT_EQ(whites * 8, pattern.whiteEighths * 256);
            }
        }
    }
}

TEST_F(PaletteEdits, DitherSecondColourIsBlueOnlyForSelectTwo)
{
    // Every select other than 2 (here 0, 1, 3 and a negative value) gives red.
    for (std::int32_t select : {0, 1, 3, -2}) {
        put(BmpBuilder(2, 1, 8).entry(0, kGreen).bytes());
        ASSERT_EQ(DitheredColorSwap(path(), kGreenWord, 8, select), KVBMP_DONE);
        // Pattern 8 draws with the second colour, which goes to entry 2.
        EXPECT_EQ(entryOf(got(), 2), (Entry{kBmpRed, 1})) << select;
    }
}

// ---- merges ----

TEST_F(PaletteEdits, MergeColorsJoinsEntriesStrictlyInsideTheLimit)
{
    // The exact colour is in entries 0 and 2.
    const Bgr colour{100, 100, 100};
    // One pixel per entry, entry i at column i.
    BmpBuilder picture(7, 1, 8);
    // Squared distances from the colour: entries 1 and 6 are 1 away and entry 5 is 10000 away.
    // Entries 3 and 4 are white and black.
    picture.palette(
        {colour, {101, 100, 100}, colour, kBmpWhite, kBmpBlack, {100, 200, 100}, {100, 100, 101}});
    for (unsigned i = 0; i < 7; ++i)
        picture.index(i, 0, i);
    struct Case
    {
        std::uint32_t limit;
        const char *pixels;
    };
    // The results fit a squared distance compared strictly with the limit. Limit 1 moves only the
    // exact entry 0, to entry 2; limit 2 adds entries 1 and 6; only 10001 adds entry 5. White and
    // black stay even at the largest limit.
    const std::vector<Case> cases = {
        {0, "0123456"},     {1, "2123456"},     {2, "2223452"},
        {10000, "2223452"}, {10001, "2223422"}, {0xFFFFFFFFu, "2223422"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.limit);
        put(picture.coloursUsed(7, 7).bytes());
        // coloursUsed(7, 7) sets the counts on the builder before each case's bytes are written,
        // since the check below sets them to 0.
        ASSERT_EQ(MergeColors(path(), colourWord(colour), c.limit), KVBMP_DONE);
        EXPECT_EQ(indexRows(got())[0], c.pixels);
        // 1078 = 54 + 256 * 4, so headers and palette match except the counts, which become 0.
        EXPECT_EQ(got().substr(0, 1078), picture.coloursUsed(0, 0).bytes().substr(0, 1078));
    }

    const std::string withCounts = picture.coloursUsed(7, 7).bytes();
    put(withCounts);
    // Even when the colour is in no entry, the counts are cleared, and the pixels stay as they
    // were.
    EXPECT_EQ(MergeColors(path(), colourWord(Bgr{1, 2, 3}), 0xFFFFFFFFu), KVBMP_OUT_OF_RANGE);
    EXPECT_EQ(headerCounts(got()), std::string(8, '\0'));
    EXPECT_EQ(pixelBytes(got()), pixelBytes(withCounts));
}

TEST_F(PaletteEdits, MergeColorsNeverMovesWhiteOrBlack)
{
    put(BmpBuilder(4, 1, 4)
            .palette({kBmpWhite, kBmpBlack, {250, 250, 250}, kBmpWhite})
            .index(1, 0, 1)
            .index(2, 0, 2)
            .index(3, 0, 3)
            .bytes());
    // Merging into white with no limit: the near white goes to entry 0, black stays, and the
    // second white keeps its pixel.
    ASSERT_EQ(MergeColors(path(), kWhiteWord, 0xFFFFFFFFu), KVBMP_DONE);
    // The near white joins the first white entry and stays there: the second
    // white entry takes pixels of non-white entries only.
    EXPECT_EQ(indexRows(got())[0], "0103");
}

TEST_F(PaletteEdits, MergeBandWMovesWhitesAndBlacksToTheirLastEntries)
{
    BmpBuilder picture(12, 1, 8);
    // All 256 entries get distinct non-black colours, so the only whites and blacks are the ones
    // set below. Unwritten entries would be black and make 255 the last black.
    for (unsigned i = 0; i < 256; ++i)
        picture.entry(i, Bgr{1, 2, static_cast<std::uint8_t>(i)});
    for (unsigned i = 0; i < 12; ++i)
        picture.index(i, 0, i);
    picture.entry(3, kBmpWhite)
        .entry(9, kBmpWhite)
        .entry(1, kBmpBlack)
        .entry(5, kBmpBlack)
        .entry(7, kBmpBlack)
        .coloursUsed(12, 3);
    put(picture.bytes());
    ASSERT_EQ(MergeBandW(path()), KVBMP_DONE);
    // Whites 3 and 9 go to the last white, 9. Blacks 1, 5 and 7 go to the last black, 7. Every
    // other pixel stays.
    EXPECT_EQ(indexRows(got())[0], "0729476789AB");
}

TEST_F(PaletteEdits, MergeBandWWithOnlyOneOfTheTwo)
{
    // Entries not written are black too: the last black is entry 15.
    put(BmpBuilder(3, 1, 4).palette({kBmpRed, kBmpBlack, kBmpBlue}).index(1, 0, 1).bytes());
    // The black pixel moves to entry 15, and the red and blue pixels stay.
    ASSERT_EQ(MergeBandW(path()), KVBMP_DONE);
    EXPECT_EQ(indexRows(got())[0], "0F0");

    const std::string noWhiteNoBlack =
        BmpBuilder(3, 1, 1).palette({kBmpRed, kBmpBlue}).index(1, 0, 1).bytes();
    put(noWhiteNoBlack);
    ASSERT_EQ(MergeBandW(path()), KVBMP_DONE);
    // With neither white nor black in the palette, the file stays byte for byte and the answer is
    // still done.
    EXPECT_EQ(got(), noWhiteNoBlack);
}

TEST_F(PaletteEdits, MergePixelsTakesTheFirstDifferentNeighbourSeeingItsOwnChanges)
{
    struct Case
    {
        const char *name;
        unsigned bits;
        std::vector<std::string> before; // bottom row first, hex indices; 1 is the colour
        std::vector<std::string> after;
    };
    // Pixels are visited bottom row first, left to right. Each pixel of the colour takes the first
    // neighbour that differs from it, and changes already made are seen by pixels visited later.
    const std::vector<Case> cases = {
        {"single pixel", 8, {"000", "010", "000"}, {"000", "000", "000"}},
        {"block on a plain background",
         8,
         {"00000", "01110", "01110", "01110", "00000"},
         {"00000", "00000", "00000", "00000", "00000"}},
        // The centre takes its lower-left neighbour's new value, 2.
        {"block on a varied background",
         4,
         {"23456", "7111A", "8111B", "9111C", "DEF23"},
         {"23456", "7234A", "8723B", "9872C", "DEF23"}},
        // (0, 0) looks at (0, 1) before (1, 0).
        {"column offset outer, row offset inner", 4, {"12", "34"}, {"32", "34"}},
        {"all of the colour", 4, {"11", "11"}, {"11", "11"}},
        // One pass: pixels whose neighbours were all the colour when visited keep it.
        {"one pass only", 4, {"1111", "1112"}, {"1122", "1222"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint32_t width = static_cast<std::uint32_t>(c.before[0].size());
        BmpBuilder picture(width, static_cast<std::uint32_t>(c.before.size()), c.bits);
        // Sixteen distinct colours, so that only entry 1 is green.
        for (unsigned i = 0; i < 16; ++i)
            picture.entry(i, Bgr{static_cast<std::uint8_t>(i), 50, 50});
        picture.entry(1, kGreen);
        for (std::uint32_t row = 0; row < c.before.size(); ++row)
            for (std::uint32_t x = 0; x < width; ++x)
                picture.index(x, row,
                              static_cast<unsigned>(std::stoul(c.before[row].substr(x, 1), nullptr, 16)));
        // coloursUsed(16, 2) is set on the builder, so the header comparison below sees the same
        // counts, since MergePixels keeps them.
        put(picture.coloursUsed(16, 2).bytes());
        ASSERT_EQ(MergePixels(path(), kGreenWord), KVBMP_DONE);
        EXPECT_EQ(indexRows(got()), c.after);
        const std::string original = picture.bytes();
        // Headers and palette are unchanged: MergePixels writes only pixels.
        EXPECT_EQ(got().substr(0, read32(original, 10)), original.substr(0, read32(original, 10)));
    }

    const std::string noGreen = BmpBuilder(2, 2, 8).palette({kBmpRed, kBmpBlue}).index(0, 0, 1).bytes();
    put(noGreen);
    // With no green entry the answer is out of range, and the file is untouched.
    EXPECT_EQ(MergePixels(path(), kGreenWord), KVBMP_OUT_OF_RANGE);
    EXPECT_EQ(got(), noGreen);
}

TEST_F(PaletteEdits, MergePixelsTreatsEachEntryOfTheColourInIndexOrder)
{
    // Entries 1 and 2 are both green: the pass for 1 gives its pixel the 2 of
    // its neighbour, then the pass for 2 fills only the pixel beside red.
    put(BmpBuilder(3, 1, 8)
            .palette({kBmpRed, kGreen, kGreen})
            .index(0, 0, 1)
            .index(1, 0, 2)
            .index(2, 0, 0)
            .bytes());
    ASSERT_EQ(MergePixels(path(), kGreenWord), KVBMP_DONE);
    // Pixel 0 first takes 2 from its neighbour. Then, in the pass for entry 2, pixel 0 and pixel 1
    // each take 0 from the neighbour that is not green.
    EXPECT_EQ(indexRows(got())[0], "200");
}

// ---- palette only ----

TEST_F(PaletteEdits, FlashPushesEachChannelToAnExtreme)
{
    // Entries 0 and 2 are the same grey, but only entry 0 is marked. Entry 3 is one below on each
    // channel.
    const std::string original = BmpBuilder(2, 1, 8)
                                     .entry(0, {128, 128, 128}, 1)
                                     .entry(1, {127, 200, 0})
                                     .entry(2, {128, 128, 128})
                                     .entry(3, {127, 127, 127})
                                     .coloursUsed(3, 3)
                                     .bytes();
    put(original);
    // Flash changes every entry of the colour, marked or not, and keeps the marks. A channel of
    // 128 or more becomes 0, and one below 128 becomes 255.
    ASSERT_EQ(Flash(path(), colourWord({128, 128, 128})), KVBMP_DONE);
    ASSERT_EQ(Flash(path(), colourWord({127, 200, 0})), KVBMP_DONE);
    const std::string file = got();
    EXPECT_EQ(entryOf(file, 0), (Entry{kBmpBlack, 1}));
    // (127, 200, 0) becomes (255, 0, 255).
    EXPECT_EQ(entryOf(file, 1), (Entry{{255, 0, 255}, 0}));
    EXPECT_EQ(entryOf(file, 2), (Entry{kBmpBlack, 0}));
    // 127 on every channel is a different colour, so entry 3 is not touched.
    EXPECT_EQ(entryOf(file, 3), (Entry{{127, 127, 127}, 0}));
    EXPECT_EQ(headerCounts(file), headerCounts(original));
    EXPECT_EQ(pixelBytes(file), pixelBytes(original));

    put(original);
    // Flashing a colour in no entry is refused, and the file stays byte for byte.
    EXPECT_EQ(Flash(path(), colourWord({1, 2, 3})), KVBMP_OUT_OF_RANGE);
    EXPECT_EQ(got(), original);
}

TEST_F(PaletteEdits, CleanBMPClearsEveryMark)
{
    BmpBuilder picture(3, 2, 4);
    picture.entry(0, kBmpWhite, 1)
        .entry(7, kBmpRed, 7)
        .entry(15, kBmpBlue, 1)
        .index(2, 1, 15)
        .coloursUsed(4, 1);
    const std::string original = picture.bytes();
    put(original);
    ASSERT_EQ(CleanBMP(path()), KVBMP_DONE);
    std::string expected = original;
    // The mark bytes at 54 + 4i + 3 for entries 0, 7 and 15 become 0, and every other byte stays,
    // counts included.
    expected[54 + 3] = expected[54 + 7 * 4 + 3] = expected[54 + 15 * 4 + 3] = 0;
    EXPECT_EQ(got(), expected);
}

// Lowers the process's file size limit to `bytes` while it lives: writing past
// that offset fails (and its signal is ignored), reading still works.
class FileSizeLimit
{
public:
    // SIGXFSZ is set to ignored first, so a write past the limit fails with an error instead of
    // ending the test process.
    explicit FileSizeLimit(rlim_t bytes) : previousSignal_(std::signal(SIGXFSZ, SIG_IGN))
    {
        // The limit is saved so that the destructor can restore it. Only the soft limit, rlim_cur,
        // is lowered.
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // The limit is restored before the old signal handler, so no write over the limit can happen
    // while SIGXFSZ is handled again.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousSignal_);
    }
    // Copying is deleted because two copies would each restore the saved state.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit saved_{};
    void (*previousSignal_)(int);
};

TEST_F(PaletteEdits, AnEditWhoseChangesCannotBeWrittenBackAnswers14)
{
    // Green at 1, white at 2 with mark 1, a near green at 3; pixels 1 3 2 0.
    BmpBuilder picture(4, 1, 8);
    // The near green sits at entry 3, so MergeColors with limit 1000 has an entry to move. Marked
    // white at entry 2 gives CleanBMP a mark to clear.
    picture.palette({kBmpBlack, kGreen, kBmpWhite, Bgr{10, 250, 10}, kBmpRed})
        .entry(2, kBmpWhite, 1)
        .index(0, 0, 1)
        .index(1, 0, 3)
        .index(2, 0, 2)
        .index(3, 0, 0);
    const std::string original = picture.bytes();
    const struct
    {
        const char *edit;
        std::function<std::int32_t(const char *)> call;
    } edits[] = {
        {"ColorSwap", [](const char *p) { return ColorSwap(p, kGreenWord, colourWord(kBmpBlue)); }},
        {"DitheredColorSwap", [](const char *p) { return DitheredColorSwap(p, kGreenWord, 3, 1); }},
        {"MergeColors", [](const char *p) { return MergeColors(p, kGreenWord, 1000); }},
        {"MergeBandW", [](const char *p) { return MergeBandW(p); }},
        {"MergePixels", [](const char *p) { return MergePixels(p, kGreenWord); }},
        {"Flash", [](const char *p) { return Flash(p, kGreenWord); }},
        {"CleanBMP", [](const char *p) { return CleanBMP(p); }},
    };
    for (const auto &e : edits) {
        put(original);
        // Each edit must change this picture when unlimited, so that the limited run below has
        // something to write back.
        ASSERT_EQ(e.call(path()), KVBMP_DONE) << e.edit;
        ASSERT_NE(got(), original) << e.edit << " changes this picture";
        put(original);
        {
            // A limit of 1 byte makes every write past offset 1 fail, and every change lies at
            // offset 54 or later.
            const FileSizeLimit limit(1);
            EXPECT_EQ(e.call(path()), KVBMP_WRITE_FAILED) << e.edit;
        }
        // After a failed write-back the file holds the original bytes.
        EXPECT_EQ(got(), original) << e.edit;
    }

    // Nothing to write back: no failure.
    put(original);
    const FileSizeLimit limit(1);
    // A swap of a colour in no entry writes nothing, so the limit cannot make it fail.
    EXPECT_EQ(ColorSwap(path(), colourWord({1, 2, 3}), kGreenWord), KVBMP_DONE);
}

TEST_F(PaletteEdits, AnEditWhoseFirstWriteBackRunFailsAnswers14WhateverTheLaterRunsDo)
{
    // 64 x 200: white pixels on entry 0 in the bottom row (the file's first
    // block) and at the end of the top row (its last block); the last white
    // entry is 2, so both move there, in two runs. The first run fails.
    BmpBuilder picture(64, 200, 8);
    // Every pixel is red except two whites on entry 0: one at the first pixel and one at the last.
    picture.palette({kBmpWhite, kBmpRed, kBmpWhite}).fillIndex(1).index(0, 0, 0).index(63, 199, 0);
    put(picture.bytes());
    // The pixel data starts at this offset, which is where the bottom-row run begins.
    const std::uint32_t firstPixel = read32(picture.bytes(), 10);
    kvbmp::setWriteBackFault(firstPixel);
    const std::int32_t answer = MergeBandW(path());
    // The fault is reset straight after the call, before any assertion could return early, so
    // later tests write normally.
    kvbmp::setWriteBackFault(kvbmp::kNoWriteBackFault);

    EXPECT_EQ(answer, KVBMP_WRITE_FAILED);
    // The pixel in the failed run keeps entry 0.
    EXPECT_EQ(indexOf(got(), 0, 0), 0u) << "the failed run";
    EXPECT_EQ(indexOf(got(), 63, 199), 2u) << "the later run is written all the same";
}

TEST_F(PaletteEdits, AFailedWriteBackAnswers14WhateverTheEditAnswered)
{
    // Green, white and red in use and colour counts set; no entry is marked,
    // and the entries from 4 on are free.
    BmpBuilder picture(4, 1, 8);
    // Unlike the earlier picture, no entry is marked, so the pattern 5 and missing-colour dithers
    // claim free entries and clear counts even when they fail.
    picture.palette({kBmpBlack, kGreen, kBmpWhite, kBmpRed})
        .coloursUsed(4, 4)
        .index(0, 0, 1)
        .index(1, 0, 2)
        .index(2, 0, 3)
        .index(3, 0, 0);
    const std::string original = picture.bytes();
    const std::uint32_t blueWord = colourWord(kBmpBlue);
    using Call = std::function<std::int32_t(const char *)>;
    const struct
    {
        const char *edit;
        std::int32_t answer; // with nothing failing; the edit changes the file either way
        Call call;
    } edits[] = {
        {"MergePixels of green", KVBMP_DONE, [](const char *p) { return MergePixels(p, kGreenWord); }},
        {"DitheredColorSwap with pattern 5", KVBMP_OUT_OF_RANGE,
         [](const char *p) { return DitheredColorSwap(p, kGreenWord, 5, 1); }},
        {"DitheredColorSwap of a colour in no entry", KVBMP_OUT_OF_RANGE,
         [&](const char *p) { return DitheredColorSwap(p, blueWord, 3, 1); }},
        {"MergeColors of a colour in no entry", KVBMP_OUT_OF_RANGE,
         [&](const char *p) { return MergeColors(p, blueWord, 1000); }},
    };
    // Each fault is set up inside its own lambda, so it ends before the next case starts.
    const struct
    {
        const char *fault;
        std::function<std::int32_t(const Call &)> answer;
    } faults[] = {
        {"writes after the first byte fail",
         [&](const Call &call) {
             const FileSizeLimit limit(1);
             return call(path());
         }},
        {"the close fails",
         [&](const Call &call) {
             const CloseFault fault;
             return call(path());
         }},
    };
    for (const auto &e : edits) {
        put(original);
        ASSERT_EQ(e.call(path()), e.answer) << e.edit;
        ASSERT_NE(got(), original) << e.edit << " changes this picture";
        for (const auto &f : faults) {
            put(original);
            // A failed write-back outranks the edit's own answer. For example, pattern 5's
            // out-of-range answer becomes a write failure.
            EXPECT_EQ(f.answer(e.call), KVBMP_WRITE_FAILED) << e.edit << ", " << f.fault;
        }
    }

    // An edit that fails before changing anything has nothing to write back.
    put(original);
    const FileSizeLimit limit(1);
    // Flash changes nothing before it finds the colour missing, so the limit does not matter and
    // the edit's own answer comes back.
    EXPECT_EQ(Flash(path(), blueWord), KVBMP_OUT_OF_RANGE);
}

TEST_F(PaletteEdits, AFileCutWhileItsEditIsWrittenBackEndsWholeOrTheEditFails)
{
    // 64 x 200, 13,878 bytes in four blocks: white pixels on entry 0 in the
    // bottom row (the first block) and at the end of the top row (the last);
    // the last white entry is 2, so both move there. A writer that ignores the
    // lock cuts the file while the edit is written back.
    BmpBuilder picture(64, 200, 8);
    picture.palette({kBmpWhite, kBmpRed, kBmpWhite}).fillIndex(1).index(0, 0, 0).index(63, 199, 0);
    const std::string original = picture.bytes();
    // builder.index changes the builder, so original is taken first. Edited is the expected
    // result, with both pixels on entry 2.
    const std::string edited = picture.index(0, 0, 2).index(63, 199, 2).bytes();
    // The view's block size. The cuts below are placed at its multiples.
    const std::uint64_t block = kvbmp::kViewBlockBytes;
    struct Cut
    {
        const char *name;
        std::uint64_t lookAt;
        std::uint64_t length;
    };
    // lookAt is the offset at which the hook cuts the file, and length is the size it cuts the
    // file to.
    for (const Cut &c : {Cut{"to nothing after the first block", block, 0},
                         Cut{"to one block after the second", 2 * block, block},
                         Cut{"to nothing after the last block", original.size(), 0}}) {
        SCOPED_TRACE(c.name);
        put(original);
        // The hook stays installed only for this case.
        const ScopedReadBackHook cut(cutFileAt(c.lookAt, c.length));
        const std::int32_t answer = MergeBandW(path());
        // A cut never gives a success with partly written contents: either the answer is a write
        // failure, or the file is the fully edited picture.
        EXPECT_TRUE(answer == KVBMP_WRITE_FAILED || got() == edited) << "answered " << answer;
    }
}

// ---- packing ----

TEST_F(PaletteEdits, PixelWritesKeepTheOtherPixelsAndPaddingOfTheirByte)
{
    // 4 bits: white entries 0 and 2; the padding nibble after pixel 4 holds junk.
    std::string fourBits = BmpBuilder(5, 1, 4)
                               .palette({kBmpWhite, kBmpRed, kBmpWhite})
                               .index(1, 0, 1)
                               .index(2, 0, 1)
                               .index(4, 0, 1)
                               .bytes();
    // Five 4-bit pixels take the first 2.5 bytes of a 4-byte row. The low nibble of byte 2 and all
    // of byte 3 are padding.
    const std::size_t pixels4 = read32(fourBits, 10);
    // Byte 2 keeps pixel 4 (red, entry 1) in its high nibble and puts junk A in the padding
    // nibble.
    fourBits[pixels4 + 2] = static_cast<char>(0x1A);
    fourBits[pixels4 + 3] = static_cast<char>(0x5C);
    put(fourBits);
    ASSERT_EQ(MergeBandW(path()), KVBMP_DONE);
    // Whites 0 and 3 move to entry 2, giving bytes 0x21 and 0x12. Pixel 4's byte keeps its junk
    // nibble, and byte 3 is untouched.
    EXPECT_EQ(pixelBytes(got()), std::string("\x21\x12\x1A\x5C", 4));

    // 1 bit: the green pixel 9 becomes black (1); the rest of its byte is junk padding.
    std::string oneBit = BmpBuilder(10, 1, 1).palette({kGreen, kBmpBlack}).bytes();
    // Ten 1-bit pixels take 10 bits of a 4-byte row.
    const std::size_t pixels1 = read32(oneBit, 10);
    // Byte 0 sets pixels 0 to 7 to black.
    oneBit[pixels1] = static_cast<char>(0xFF);
    oneBit[pixels1 + 1] = static_cast<char>(0x95); // pixel 8 black, pixel 9 green, padding 010101
    put(oneBit);
    ASSERT_EQ(MergePixels(path(), kGreenWord), KVBMP_DONE);
    // Pixel 9 takes black from pixel 8, turning 0x95 into 0xD5. The six padding bits and the two
    // zero bytes stay as they were.
    EXPECT_EQ(pixelBytes(got()), std::string("\xFF\xD5\x00\x00", 4));
}

// ---- free entries ----

TEST(FindFreePaletteEntry, FirstUnmarkedEntryNoPixelUses)
{
    struct Case
    {
        const char *name;
        std::string file;
        int expected;
    };
    // Each of the 16 entries is used by one pixel.
    BmpBuilder full4(16, 1, 4);
    for (unsigned i = 0; i < 16; ++i)
        full4.index(i, 0, i);
    // Pixels use entries 0 to 14. Entry 15 is unused, and its mark decides the case.
    BmpBuilder marked4(15, 1, 4);
    for (unsigned i = 0; i < 15; ++i)
        marked4.index(i, 0, i);
    marked4.entry(15, kBmpWhite, 1);
    // Only mark 1 blocks an entry. Mark 2 counts as unmarked, and any entry a pixel uses is never
    // free. In the 1-bit cases every pixel defaults to entry 0.
    const std::vector<Case> cases = {
        {"all used", full4.bytes(), -1},
        {"last unused but marked", marked4.bytes(), -1},
        {"mark 2 counts as unmarked", marked4.entry(15, kBmpWhite, 2).bytes(), 15},
        {"first unused", BmpBuilder(3, 1, 8).index(0, 0, 1).index(1, 0, 2).bytes(), 3},
        {"skip marked", BmpBuilder(3, 1, 8).entry(1, kBmpRed, 1).entry(2, kBmpRed, 1).bytes(), 3},
        {"1 bit", BmpBuilder(9, 1, 1).index(8, 0, 1).entry(0, kBmpRed, 1).bytes(), -1},
        {"1 bit free", BmpBuilder(9, 1, 1).bytes(), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = c.file;
        kvbmp::BitmapView view;
        // The bytes are copied into a mutable string because the view is built over writable
        // bytes. Parsing them as a palette kind must succeed before the free-entry search can be
        // checked.
        ASSERT_EQ(kvbmp::BitmapView::parse({reinterpret_cast<std::uint8_t *>(bytes.data()), bytes.size()},
                                           kvbmp::BitmapKind::Palette, view),
                  KVBMP_DONE);
        EXPECT_EQ(kvbmp::FindFreePaletteEntry(view), c.expected);
    }
}

// ---- files the edits refuse ----

TEST_F(PaletteEdits, RefusedFilesStayUnchanged)
{
    using Edit = std::function<std::int32_t(const char *)>;
    const std::vector<std::pair<const char *, Edit>> edits = {
        {"CleanBMP", [](const char *p) { return CleanBMP(p); }},
        {"ColorSwap", [](const char *p) { return ColorSwap(p, colourWord(kBmpRed), kGreenWord); }},
        {"DitheredColorSwap", [](const char *p) { return DitheredColorSwap(p, colourWord(kBmpRed), 3, 1); }},
        {"Flash", [](const char *p) { return Flash(p, colourWord(kBmpRed)); }},
        {"MergeBandW", [](const char *p) { return MergeBandW(p); }},
        {"MergeColors", [](const char *p) { return MergeColors(p, colourWord(kBmpRed), 1000); }},
        {"MergePixels", [](const char *p) { return MergePixels(p, colourWord(kBmpRed)); }},
    };
    const std::string good =
        BmpBuilder(5, 3, 8).palette({kBmpWhite, kBmpRed}).index(4, 2, 1).coloursUsed(2, 2).bytes();
    // Returns a copy of good with one 32-bit field replaced.
    auto patched = [&](std::size_t offset, std::uint32_t value) {
        std::string bytes = good;
        patch32(bytes, offset, value);
        return bytes;
    };
    std::string bits16 = good;
    // Offset 28 is the bit count.
    patch16(bits16, 28, 16);
    // A valid 24-bit file, refused only because the edits take palette pictures.
    std::string bits24 = BmpBuilder(2, 2, 24).bytes();
    struct Case
    {
        const char *name;
        std::string bytes;
        std::int32_t code;
    };
    // An empty file answers the map failure code. Every other malformed or unsupported file
    // answers not usable.
    const std::vector<Case> cases = {
        {"empty", "", KVBMP_MAP_FAILED},
        {"text", "hello, world", KVBMP_NOT_USABLE},
        {"signature only", "BM", KVBMP_NOT_USABLE},
        {"truncated header", good.substr(0, 40), KVBMP_NOT_USABLE},
        {"truncated pixels", good.substr(0, good.size() - 1), KVBMP_NOT_USABLE},
        {"huge width", patched(18, 0xFFFFFFFFu), KVBMP_NOT_USABLE},
        {"huge height", patched(22, 0x10000000u), KVBMP_NOT_USABLE},
        {"negative height", patched(22, static_cast<std::uint32_t>(-3)), KVBMP_NOT_USABLE},
        {"zero width", patched(18, 0), KVBMP_NOT_USABLE},
        {"pixel offset past the end", patched(10, 0xFFFFFF00u), KVBMP_NOT_USABLE},
        {"pixel offset inside the palette", patched(10, 60), KVBMP_NOT_USABLE},
        {"short 8-bit palette", BmpBuilder(5, 3, 8).shortPalette(2).bytes(), KVBMP_NOT_USABLE},
        {"short 4-bit palette", BmpBuilder(5, 3, 4).shortPalette(15).bytes(), KVBMP_NOT_USABLE},
        {"information header of 108 bytes", patched(14, 108), KVBMP_NOT_USABLE},
        {"compressed", patched(30, 1), KVBMP_NOT_USABLE},
        {"16 bits per pixel", bits16, KVBMP_NOT_USABLE},
        {"24 bits per pixel", bits24, KVBMP_NOT_USABLE},
    };
    for (const auto &[editName, edit] : edits) {
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << editName << ", " << c.name);
            put(c.bytes);
            EXPECT_EQ(edit(path()), c.code);
            // Every refusal leaves the file byte for byte.
            EXPECT_EQ(got(), c.bytes);
        }
        // Names the edit in the trace for the checks after the loop, which have no case name.
        SCOPED_TRACE(editName);
        // A missing path and a directory each answer open failed.
        EXPECT_EQ(edit((folder_ / "missing.bmp").c_str()), KVBMP_OPEN_FAILED);
        EXPECT_EQ(edit(folder_.path().c_str()), KVBMP_OPEN_FAILED);

        put(good);
        // The edits need write access, so a read-only file is not opened.
        chmod(path(), 0444);
        EXPECT_EQ(edit(path()), KVBMP_OPEN_FAILED) << "read-only";
        chmod(path(), 0644);
        // A shared flock held through another descriptor makes the edit answer open failed.
        const int holder = open(path(), O_RDONLY);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(flock(holder, LOCK_SH), 0);
        EXPECT_EQ(edit(path()), KVBMP_OPEN_FAILED) << "open elsewhere";
        close(holder);
        // None of the refusals changed the good file.
        EXPECT_EQ(got(), good);
    }
}

} // namespace
