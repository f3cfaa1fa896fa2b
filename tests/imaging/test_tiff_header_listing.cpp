// The TIFF header viewer's listing of a first image file directory, checked
// on directories built byte by byte here.
#include "imaging/tiff_header_listing.h"
#include "link/bytes.h"

#include <gtest/gtest.h>

namespace zel::imaging {
namespace {

// "MM", the mark, the directory offset 8, then the entry count and entries.
std::string bigEndianDirectory(const std::vector<std::string> &entries)
{
    // Entry count is written high byte first. The block goes through headerBlockOf so the listing
    // sees the same 2048-byte block a file would give.
    std::string file = hex("4D 4D 00 2A 00 00 00 08");
    file += static_cast<char>(entries.size() >> 8);
    file += static_cast<char>(entries.size() & 0xFF);
    for (const std::string &entry : entries)
        file += entry;
    return headerBlockOf(file);
}

std::string littleEndianDirectory(const std::vector<std::string> &entries)
{
    // Same layout in little-endian order: "II", 42 low byte first, offset 8, then the count low
    // byte first.
    std::string file = hex("49 49 2A 00 08 00 00 00");
    file += static_cast<char>(entries.size() & 0xFF);
    file += static_cast<char>(entries.size() >> 8);
    for (const std::string &entry : entries)
        file += entry;
    return headerBlockOf(file);
}

// Tag 0x0100, type 4 (LONG), count 1, value 0x0450 = 1104. The II entry holds the same fields with
// their bytes reversed.
const std::string widthEntryMM = hex("01 00 00 04 00 00 00 01 00 00 04 50");
const std::string widthEntryII = hex("00 01 04 00 01 00 00 00 50 04 00 00");

TEST(TiffHeaderListing, ABigEndianDirectoryOfTwelveEntriesListsTitleBlankLineAndEachEntry)
{
    const std::vector<std::string> entries(12, hex("01 03 00 03 00 00 00 01 00 01 00 00"));
    const auto listing = ListTiffHeader(bigEndianDirectory(entries));
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->entries, "000C");
    // A title line, a line of two spaces, then one line per entry: 12 + 2 = 14.
    ASSERT_EQ(listing->lines.size(), 14u);
    EXPECT_EQ(listing->lines[0], " Tag                   Type     Count   Value/Offset");
    EXPECT_EQ(listing->lines[1], "  ");
    EXPECT_EQ(listing->lines[2], "Compression     0103   0003   0000 0001  0001 0000  ");
}

TEST(TiffHeaderListing, EntryLinesShowNameRawBytesAndBigEndianValues)
{
    struct Case
    {
        const char *what;
        std::string entry;
        std::string line;
    };
    // Only some tags show a value. A SHORT takes the first two value bytes (0x0240 = 576),
    // RATIONAL strip offsets and resolution unit show none, and an unknown tag gets a blank name.
    const std::vector<Case> cases{
        {"width, LONG", widthEntryMM, "Width           0100   0004   0000 0001  0000 0450   1104"},
        {"strip byte count, LONG", hex("01 17 00 04 00 00 00 01 00 09 B4 00"),
         "StripByteCount  0117   0004   0000 0001  0009 B400   635904"},
        {"rows per strip, SHORT", hex("01 16 00 03 00 00 00 01 02 40 00 00"),
         "RowsPerStrip    0116   0003   0000 0001  0240 0000   576"},
        {"strip offset, RATIONAL", hex("01 11 00 05 00 00 00 01 00 00 00 08"),
         "StripOffSet     0111   0005   0000 0001  0000 0008    "},
        {"resolution unit, no value shown", hex("01 28 00 03 00 00 00 01 00 02 00 00"),
         "ResolutionUnit  0128   0003   0000 0001  0002 0000  "},
        {"a tag without a name", hex("87 69 00 04 00 00 00 01 00 00 01 00"),
         "                8769   0004   0000 0001  0000 0100  "},
    };
    for (const Case &c : cases) {
        const auto listing = ListTiffHeader(bigEndianDirectory({c.entry}));
        ASSERT_TRUE(listing) << c.what;
        ASSERT_EQ(listing->lines.size(), 3u) << c.what;
        EXPECT_EQ(listing->lines[2], c.line) << c.what;
    }
}

TEST(TiffHeaderListing, TheSizeBoxesTakeTheValuesOfWidthLengthAndStripOffset)
{
    const auto listing =
        ListTiffHeader(bigEndianDirectory({widthEntryMM, hex("01 01 00 03 00 00 00 01 02 40 00 00"),
                                           hex("01 11 00 04 00 00 00 01 00 00 00 1A")}));
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->width, " 1104");
    EXPECT_EQ(listing->length, " 576");
    // 0x1A is 26. The boxes show each value with a leading space and are left unset when the tag
    // is absent.
    EXPECT_EQ(listing->offset, " 26");

    const auto withoutThem = ListTiffHeader(bigEndianDirectory({hex("01 03 00 03 00 00 00 01 00 01 00 00")}));
    ASSERT_TRUE(withoutThem);
    EXPECT_FALSE(withoutThem->width);
}

TEST(TiffHeaderListing, ALittleEndianEntryShowsItsBytesAsWrittenWithoutAValue)
{
    const auto listing = ListTiffHeader(littleEndianDirectory({widthEntryII}));
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->entries, "0001");
    // Little-endian bytes are shown as written with no decoded value, and the width box is set to
    // an empty string rather than left unset.
    EXPECT_EQ(listing->lines[2], "Width           0001   0400   0100 0000  5004 0000  ");
    EXPECT_EQ(listing->width, "") << "the box is emptied";
}

TEST(TiffHeaderListing, OtherFilesAreNotListed)
{
    // A bitmap mark, "MM" with 42 stored low byte first, "II" with 42 stored high byte first, and
    // an empty file.
    for (const std::string &start : {hex("42 4D 00 00 00 00 00 00"), hex("4D 4D 2A 00 00 00 00 08"),
                                     hex("49 49 00 2A 08 00 00 00"), std::string("")})
        EXPECT_FALSE(ListTiffHeader(headerBlockOf(start))) << toHex(start);
}

TEST(TiffHeaderListing, EntriesPastTheFirst2048BytesAreCountedNotRead)
{
    // The directory sits at 0x7F0 = 2032. Its 2-byte count and one 12-byte entry end at 2046,
    // inside the 2048-byte block, so entries 2 and 3 are only counted.
    std::string file = hex("4D 4D 00 2A 00 00 07 F0");
    file.resize(0x7F0, ' ');
    file += hex("00 03") + widthEntryMM; // the second and third entries lie past the block
    const auto listing = ListTiffHeader(headerBlockOf(file));
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->entries, "0003");
    EXPECT_EQ(listing->lines.size(), 3u);
    EXPECT_EQ(listing->entriesBeyondBlock, 2u);

    // An offset of 0xFFFFFFFF, or 0x7FF = 2047, which leaves just one byte of the count inside the
    // block, is refused.
    EXPECT_FALSE(ListTiffHeader(headerBlockOf(hex("4D 4D 00 2A FF FF FF FF"))));
    EXPECT_FALSE(ListTiffHeader(headerBlockOf(hex("4D 4D 00 2A 00 00 07 FF"))));
}

TEST(TiffHeaderListing, HeaderBlockIsPaddedWithBlanksAndCutAt2048Bytes)
{
    EXPECT_EQ(headerBlockOf("II"), "II" + std::string(2046, ' '));
    EXPECT_EQ(headerBlockOf(std::string(3000, 'x')).size(), 2048u);
    // HexOfChar positions count from 1.
    EXPECT_EQ(HexOfChar(headerBlockOf(hex("0A FF")), 1), "0A");
    EXPECT_EQ(HexOfChar(headerBlockOf(hex("0A FF")), 2), "FF");
}

TEST(HexToByte, DigitsAndErrors)
{
    struct Case
    {
        std::string text;
        int value;
        int error; // 0: none
    };
    // "4F" is 4 x 16 + 15 = 79. A bad digit gives error 6, and any length other than two digits
    // gives error 5.
    const std::vector<Case> cases{{"4F", 79, 0}, {"0F", 15, 0}, {"FF", 255, 0}, {"G0", 0, 6},
                                  {"0/", 0, 6},  {"4", 0, 5},   {"", 0, 5}};
    for (const Case &c : cases) {
        const HexByte result = HexToByte(c.text);
        EXPECT_EQ(result.value, c.value) << c.text;
        EXPECT_EQ(result.error ? result.error->number : 0, c.error) << c.text;
    }
    EXPECT_EQ(hexErrorText(*HexToByte("G0").error), "Hex Error  6: Overflow");
    EXPECT_EQ(HexToWord("000C"), 12);
    // HexToWord reads four digits high byte first: 0x0102 = 258.
    EXPECT_EQ(HexToWord("0102"), 258);
}

} // namespace
} // namespace zel::imaging
