/*
 * Tests of turning a multi-page TIFF scan into grey side bitmaps in an image folder. TiffBuilder
 * makes each scan in either byte order, and the Conversion fixture runs it through convertScan
 * with one shared ImageFolder and StatusLines. The checks cover the ConversionResult fields, the
 * exact bytes and permission bits of the files written, and the three-line error form collected in
 * StatusLines. Side bitmaps store the scan's rows last first, so expected pixels go through
 * rowsLastFirst unless the picture is turned. A band callback passed to convertScan counts the
 * bands written and stops the conversion when it returns false.
 */
#include "bmp_builder.h"
#include "byte_compare.h"
#include "imaging/scan_conversion.h"
#include "link/bytes.h"
#include "tiff_builder.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::imaging {
namespace {

using testing::patternPixels;
using testing::rowsLastFirst;
using testing::TiffBuilder;
using testing::TiffField;
using testing::TiffPage;
using zel::test::readFile;
using zel::test::TempFolder;
using Lines = std::vector<std::string>;

// 26 characters; with its NUL the tag's count is 27.
const std::string micrLine = "A021000021A 12345678C 0101";

// One grey page of patterned pixels. The seed lets a test tell pages apart, for example when it
// checks that the third page's pixels land in the second side.
TiffPage page(std::uint32_t width, std::uint32_t length, unsigned seed = 0)
{
    return TiffPage{width, length, patternPixels(width, length, seed), {}, {}};
}

// Masking with 0777 drops the file-type bits, so the result compares directly with octal modes
// such as 0600.
unsigned permissions(const std::filesystem::path &path)
{
    struct stat info
    {
    };
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// Every test gets a fresh temporary folder whose "data" subfolder is the ImageFolder. status keeps
// its lines across calls within one test, so looping tests clear it per case.
class Conversion : public ::testing::Test
{
protected:
    ConversionResult convert(const std::string &file, bool bTurn = false)
    {
        return convertScan(file, folder, status, bTurn);
    }
    bool exists(const std::string &name) const
    {
        // Looks up the literal file name in the data folder instead of asking ImageFolder, so the
        // checks pin the exact "temp N.bmp" names.
        return std::filesystem::exists(temporary.path() / "data" / name);
    }
    std::string side(int number) const { return readFile(folder.sideImageFile(number)); }

    TempFolder temporary;
    // temporary is declared before folder, so it is built first; folder's initialiser depends on
    // that order.
    ImageFolder folder{temporary.path() / "data"};
    StatusLines status;
};

TEST_F(Conversion, TwoSidesGiveTwoBitmapsWithTheExactHeaderInEitherByteOrder)
{
    // 1104 x 576: file size 636982 = 0009B836, pixels at 1078 = 0436,
    // width 0450, height 0240, image size 635904 = 0009B400.
    const Bytes header =
        zel::hex("42 4D 36 B8 09 00 00 00 00 00 36 04 00 00 28 00 00 00 50 04 00 00 40 02 00 00"
                 "01 00 08 00 00 00 00 00 00 B4 09 00"
                 "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
    // 256 grey entries, each holding the index three times followed by a zero byte: 1024 bytes.
    // With the 54-byte header this puts the pixels at offset 1078.
    std::string palette;
    for (int i = 0; i < 256; ++i)
        palette += {char(i), char(i), char(i), '\0'};

    // Keeps the big-endian run's bitmaps so the little-endian run can be compared against them.
    // This only works because the loop below visits true before false.
    std::string firstRun[2];
    for (bool bigEndian : {true, false}) {
        SCOPED_TRACE(bigEndian ? "MM" : "II");
        TiffPage face = page(1104, 576, 1);
        face.micr = micrLine;
        const TiffPage back = page(1104, 576, 2);
        const std::string file = TiffBuilder(bigEndian).page(face).page(back).build();

        const ConversionResult result = convert(file);
        EXPECT_EQ(status.lines, Lines{});
        EXPECT_EQ(result.sideCount, 2);
        EXPECT_TRUE(result.showImage);
        EXPECT_EQ(result.shownFile, "temp 1.bmp");
        EXPECT_EQ(result.width, 1104u);
        EXPECT_EQ(result.length, 576u);
        EXPECT_EQ(result.micrText, micrLine);

        const TiffPage *pages[] = {&face, &back};
        for (int number = 1; number <= 2; ++number) {
            const std::string bitmap = side(number);
            // 1078 header and palette bytes plus 1104 x 576 = 635904 pixel bytes gives 636982.
            ASSERT_EQ(bitmap.size(), 636982u);
            EXPECT_EQ(bitmap.substr(0, 54), header);
            EXPECT_EQ(bitmap.substr(54, 1024), palette);
            const std::string &pixels = pages[number - 1]->pixels;
            // Rows are stored bottom up, so the first stored row is scan row 575.
            EXPECT_TRUE(testing::sameBytes(bitmap.substr(1078, 1104), pixels.substr(575 * 1104, 1104)))
                << "first row is the last";
            EXPECT_TRUE(testing::sameBytes(bitmap.substr(1078), rowsLastFirst(pixels, 1104)));
            // Side files must be owner-only (0600), and the folder owner-only (0700) further down.
            EXPECT_EQ(permissions(folder.sideImageFile(number)), 0600u);
            firstRun[number - 1] = bigEndian ? bitmap : firstRun[number - 1];
            if (!bigEndian) {
                EXPECT_TRUE(testing::sameBytes(bitmap, firstRun[number - 1])) << "II gives what MM gives";
            }
        }
        EXPECT_EQ(permissions(folder.path()), 0700u);
        EXPECT_FALSE(exists("temp 3.bmp"));
    }
}

// Tag 256 is the image width. A SHORT value sits in the first two bytes of the value field, and a
// LONG fills all four. In II order "50 04 00 00" gives 0x0450 = 1104 either way. In MM order,
// though, "04 50 00 00" is 1104 only when read as a SHORT, so the reader has to choose by the
// field type.
TEST_F(Conversion, WidthIsReadByItsType)
{
    struct Case
    {
        const char *name;
        bool bigEndian;
        TiffField width;
    };
    const Case cases[] = {
        {"SHORT, MM", true, {testing::typeShort, 1, 0, zel::hex("04 50 00 00")}},
        {"LONG, MM", true, {testing::typeLong, 1, 0, zel::hex("00 00 04 50")}},
        {"SHORT, II", false, {testing::typeShort, 1, 0, zel::hex("50 04 00 00")}},
        {"LONG, II", false, {testing::typeLong, 1, 0, zel::hex("50 04 00 00")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TiffPage image = page(1104, 2);
        image.fields[256] = c.width;
        const ConversionResult result = convert(TiffBuilder(c.bigEndian).page(image).build());
        EXPECT_EQ(result.sideCount, 1);
        EXPECT_EQ(result.width, 1104u);
        EXPECT_TRUE(testing::sameBytes(side(1).substr(1078), rowsLastFirst(image.pixels, 1104)));
    }
}

struct RefusalCase
{
    const char *name;
    // A value replaces the builder's entry for that tag, and nullopt removes the tag from the
    // directory.
    std::map<std::uint16_t, std::optional<TiffField>> fields;
    Lines lines;
};

// Only the middle page of three is broken. The first and third still convert, so sideCount is 2
// and the third page becomes "temp 2.bmp". Even the three-line internal error for a strip past the
// end does not stop the walk.
TEST_F(Conversion, ImagesOutsideTheSubsetAreRefusedWithOneLineAndTheNextIsConverted)
{
    const TiffField tile{testing::typeLong, 1, 16, {}};
    const RefusalCase cases[] = {
        {"compressed",
         {{259, TiffField{testing::typeShort, 1, 5, {}}}},
         {"Image 2 not supported: compression 5"}},
        {"bilevel",
         {{258, TiffField{testing::typeShort, 1, 1, {}}}},
         {"Image 2 not supported: 1 bits per sample"}},
        {"colour",
         {{277, TiffField{testing::typeShort, 1, 3, {}}}},
         {"Image 2 not supported: 3 samples per pixel"}},
        {"palette",
         {{262, TiffField{testing::typeShort, 1, 3, {}}}},
         {"Image 2 not supported: photometric interpretation 3"}},
        {"several strips",
         {{273, TiffField{testing::typeLong, 2, 8, {}}}},
         {"Image 2 not supported: 2 strips"}},
        {"tiles beside the strip", {{322, tile}}, {"Image 2 not supported: tiled"}},
        {"tiles in place of strips",
         {{322, tile}, {323, tile}, {324, tile}, {325, tile}, {273, std::nullopt}, {279, std::nullopt}},
         {"Image 2 not supported: tiled"}},
        {"short strip",
         {{279, TiffField{testing::typeLong, 1, 31, {}}}},
         {"Image 2 not supported: strip of 31 bytes for 8 x 4 pixels"}},
        {"no width", {{256, std::nullopt}}, {"Image 2 not supported: no image width"}},
        {"zero length",
         {{257, TiffField{testing::typeLong, 1, 0, {}}}},
         {"Image 2 not supported: no image length"}},
        {"no strip", {{273, std::nullopt}}, {"Image 2 not supported: no strip offset"}},
        // Header 8 bytes, then per page 32 pixel bytes and a directory of 9 entries (114 bytes).
        {"strip past the end",
         {{273, TiffField{testing::typeLong, 1, 430, {}}}},
         {"Internal Error", "TiffToBmp In modTiff!",
          "Error:  62, Input past end of file (strip of image 2 of 32 bytes at 430, file of 446 bytes)"}},
    };
    // The fixture's status would otherwise still hold the previous case's lines.
    for (const RefusalCase &c : cases) {
        SCOPED_TRACE(c.name);
        status.lines.clear();
        TiffPage refused = page(8, 4, 2);
        refused.fields = c.fields;
        const TiffPage third = page(8, 4, 3);
        const ConversionResult result =
            convert(TiffBuilder().page(page(8, 4, 1)).page(refused).page(third).build());
        EXPECT_EQ(status.lines, c.lines);
        EXPECT_EQ(result.sideCount, 2);
        EXPECT_TRUE(result.showImage);
        EXPECT_TRUE(testing::sameBytes(side(2).substr(1078), rowsLastFirst(third.pixels, 8)))
            << "the third image is the second side";
        EXPECT_FALSE(exists("temp 3.bmp"));
    }
}

TEST_F(Conversion, WidthNotAMultipleOfFourStopsTheWalkAndShowsNothing)
{
    // 1102 mod 4 is 2, so the walk ends at the second page. The first side stays on disk, nothing
    // is shown, and the third page is never read.
    const ConversionResult result =
        convert(TiffBuilder().page(page(8, 2)).page(page(1102, 2)).page(page(8, 2)).build());
    EXPECT_EQ(status.lines, Lines{"Width is:  1102"});
    EXPECT_EQ(result.sideCount, 1);
    EXPECT_FALSE(result.showImage);
    EXPECT_TRUE(exists("temp 1.bmp"));
    EXPECT_FALSE(exists("temp 2.bmp"));
}

TEST_F(Conversion, TagsTheScanFileLeavesOutTakeTheirGreyValues)
{
    TiffPage bare = page(12, 3);
    // These are the standard TIFF tags for bits per sample, compression, photometric
    // interpretation, samples per pixel, rows per strip and strip byte counts. With all of them
    // removed, the page must still convert with no status lines.
    for (std::uint16_t tag : {258, 259, 262, 277, 278, 279})
        bare.fields[tag] = std::nullopt;
    const ConversionResult result = convert(TiffBuilder().page(bare).build());
    EXPECT_EQ(status.lines, Lines{});
    EXPECT_EQ(result.sideCount, 1);
    EXPECT_TRUE(testing::sameBytes(side(1).substr(1078), rowsLastFirst(bare.pixels, 12)));
}

struct ChainCase
{
    const char *name;
    // Patches the built file through offsets the builder recorded. sides is how many pages convert
    // before the broken link ends the walk.
    std::function<void(TiffBuilder &, std::string &)> corrupt;
    Lines lines;
    int sides;
};

TEST_F(Conversion, BrokenDirectoryChainsEndTheWalkWithTheirErrorLines)
{
    const ChainCase cases[] = {
        {"first offset 80000000",
         [](TiffBuilder &b, std::string &f) { b.put32(f, 4, 0x80000000u); },
         {"Internal Error", "CalcEntriesOffset In modTiff",
          "Error:  6, Overflow (directory offset 2147483648)"},
         0},
        {"next offset FFFFFFFF",
         [](TiffBuilder &b, std::string &f) { b.put32(f, b.nextOffsetPositions[0], 0xFFFFFFFFu); },
         {"Internal Error", "CalcEntriesOffset In modTiff",
          "Error:  6, Overflow (directory offset 4294967295)"},
         1},
        {"next offset past the end",
         [](TiffBuilder &b, std::string &f) {
             // 300 - 4 = 296 leaves four bytes, fewer than the six that even an empty directory
             // needs: a 2-byte count and a 4-byte next offset.
             b.put32(f, b.nextOffsetPositions[0], std::uint32_t(f.size() - 4));
         },
         {"Internal Error", "ProcessEntries In modTiff",
          "Error:  62, Input past end of file (directory of 6 bytes at 296, file of 300 bytes)"},
         1},
        {"chain looping back",
         [](TiffBuilder &b, std::string &f) { b.put32(f, b.nextOffsetPositions[1], b.directoryOffsets[0]); },
         {"Internal Error", "CalcEntriesOffset In modTiff",
          "Error:  321, Invalid file format (the directory chain loops back to offset 40)"},
         2},
        {"strip past the end",
         [](TiffBuilder &b, std::string &f) {
             // StripOffsets is the sixth entry of the second directory.
             b.put32(f, b.directoryOffsets[1] + 2 + 5 * 12 + 8, std::uint32_t(f.size() - 8));
         },
         {"Internal Error", "TiffToBmp In modTiff!",
          "Error:  62, Input past end of file (strip of image 2 of 32 bytes at 292, file of 300 bytes)"},
         1},
    };
    for (const ChainCase &c : cases) {
        SCOPED_TRACE(c.name);
        status.lines.clear();
        TiffBuilder builder;
        // Header 8 bytes; per page 32 pixel bytes, then a directory of 9 entries
        // (114 bytes): directories at 40 and 186, 300 bytes in all.
        std::string file = builder.page(page(8, 4)).page(page(8, 4, 1)).build();
        // Each directory is 2 + 9 x 12 + 4 = 114 bytes. The first follows the header and 32 pixel
        // bytes at 8 + 32 = 40, and the second sits at 40 + 114 + 32 = 186. That makes 186 + 114 =
        // 300 bytes.
        ASSERT_EQ(builder.directoryOffsets, (std::vector<std::uint32_t>{40, 186}));
        ASSERT_EQ(file.size(), 300u);
        c.corrupt(builder, file);
        const ConversionResult result = convert(file);
        EXPECT_EQ(status.lines, c.lines);
        EXPECT_EQ(result.sideCount, c.sides);
        // An image is shown exactly when at least one side was written before the chain broke.
        EXPECT_EQ(result.showImage, c.sides > 0);
        EXPECT_FALSE(exists("temp 3.bmp"));
    }
}

TEST_F(Conversion, DirectoriesLargerThanTheReadersBlockAreRefused)
{
    // 9 image tags plus private ones: 170 entries fit, 200 do not.
    for (std::uint32_t entries : {170u, 200u}) {
        SCOPED_TRACE(entries);
        status.lines.clear();
        TiffPage big = page(8, 2);
        // Starts with the page's empty field map and adds LONG private tags from 40000 up until
        // they plus the 9 image tags reach the target. For 170 that is 161 private tags.
        for (std::uint16_t tag = 40000; big.fields.size() + 9 < entries; ++tag)
            big.fields[tag] = TiffField{testing::typeLong, 1, tag, {}};
        const ConversionResult result = convert(TiffBuilder().page(big).build());
        if (entries == 170) {
            EXPECT_EQ(status.lines, Lines{});
            EXPECT_EQ(result.sideCount, 1);
        } else {
            EXPECT_EQ(status.lines,
                      (Lines{"Internal Error", "ProcessEntries In modTiff",
                             "Error:  9, Subscript out of range (directory of 200 entries, at most 170)"}));
            EXPECT_EQ(result.sideCount, 0);
            EXPECT_FALSE(result.showImage);
        }
    }
}

TEST_F(Conversion, FilesThatAreNoScanLeaveNoPictureOfAnEarlierScan)
{
    // A valid big-endian header whose first directory offset is 0, so there is no directory to
    // read.
    std::string noImage = zel::hex("4D 4D 00 2A 00 00 00 00");
    struct Case
    {
        const char *name;
        std::string file;
        std::string error;
    };
    // "no 42" writes the mark bytes swapped (2A 00) after "MM", so it reads as 0x2A00, not 42.
    const Case cases[] = {
        {"empty", "", "Error:  321, Invalid file format (not a TIFF file of 0 bytes)"},
        {"three bytes", "MM*", "Error:  321, Invalid file format (not a TIFF file of 3 bytes)"},
        {"other mark", "XX*" + std::string(13, '\0'),
         "Error:  321, Invalid file format (not a TIFF file of 16 bytes)"},
        {"no 42", zel::hex("4D 4D 2A 00 00 00 00 08"),
         "Error:  321, Invalid file format (not a TIFF file of 8 bytes)"},
        {"no image", noImage, "Error:  321, Invalid file format (the file holds no image)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        status.lines.clear();
        // Converts a good scan first, so the bad file must also remove the side left by an earlier
        // scan.
        convert(TiffBuilder().page(page(8, 2)).build());
        ASSERT_TRUE(exists("temp 1.bmp"));
        const ConversionResult result = convert(c.file);
        ASSERT_EQ(status.lines.size(), 3u);
        EXPECT_EQ(status.lines[0], "Internal Error");
        // Only the file with no image gets past the header check. The others fail while reading
        // the header.
        EXPECT_EQ(status.lines[1], c.name == std::string("no image") ? "ProcessTIFFFile In modTiff"
                                                                     : "ProcessHeader In modTiff");
        EXPECT_EQ(status.lines[2], c.error);
        EXPECT_EQ(result.sideCount, 0);
        EXPECT_FALSE(result.showImage);
        EXPECT_FALSE(exists("temp 1.bmp")) << "the earlier check is gone";
    }
}

TEST_F(Conversion, SideFilesOfAnEarlierScanAreRemoved)
{
    ASSERT_FALSE(folder.prepare());
    // Only "temp" names followed by a number are side files. "temp 10.bmp" must go, while
    // "temp.bmp", "temp 1x.bmp" and "notes.txt" are left alone.
    for (const char *name : {"temp 10.bmp", "temp.bmp", "temp 1x.bmp", "notes.txt"})
        zel::test::writeFile(folder.path() / name, "old");
    convert(TiffBuilder().page(page(8, 2)).page(page(8, 2, 1)).build());
    ASSERT_TRUE(exists("temp 2.bmp"));
    // A one-page scan after a two-page one must not leave the old second side behind.
    const ConversionResult result = convert(TiffBuilder().page(page(8, 2, 3)).build());
    EXPECT_EQ(result.sideCount, 1);
    EXPECT_TRUE(exists("temp 1.bmp"));
    EXPECT_FALSE(exists("temp 2.bmp"));
    EXPECT_FALSE(exists("temp 10.bmp"));
    for (const char *name : {"temp.bmp", "temp 1x.bmp", "notes.txt"})
        EXPECT_TRUE(exists(name)) << name;
}

TEST_F(Conversion, MicrTextComesFromTheLastDirectoryWithTheTag)
{
    struct Case
    {
        const char *name;
        std::optional<TiffField> front;
        std::optional<TiffField> back;
        std::optional<std::string> text;
    };
    // Tag 65002 holds the MICR text, and its count includes the closing NUL. A four-byte value
    // fits inside the entry itself. Count 0 and out-of-range data give no text rather than an
    // error. When both directories carry the tag, the later one wins.
    const Case cases[] = {
        {"no tag", std::nullopt, std::nullopt, std::nullopt},
        {"text in the entry", TiffField{testing::typeAscii, 4, 0, std::string("123\0", 4)}, std::nullopt,
         "123"},
        {"NUL only", TiffField{testing::typeAscii, 1, 0, std::string(4, '\0')}, std::nullopt, ""},
        {"count 0", TiffField{testing::typeAscii, 0, 0, std::string(4, '\0')}, std::nullopt, std::nullopt},
        {"offset past the end", TiffField{testing::typeAscii, 27, 5000, {}}, std::nullopt, std::nullopt},
        {"count past the end", TiffField{testing::typeAscii, 0x7FFFFFFF, 8, {}}, std::nullopt, std::nullopt},
        {"back wins", TiffField{testing::typeAscii, 4, 0, std::string("FFF\0", 4)},
         TiffField{testing::typeAscii, 4, 0, std::string("BBB\0", 4)}, "BBB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TiffPage front = page(8, 2);
        TiffPage back = page(8, 2);
        if (c.front)
            front.fields[65002] = c.front;
        if (c.back)
            back.fields[65002] = c.back;
        EXPECT_EQ(convert(TiffBuilder().page(front).page(back).build()).micrText, c.text);
    }
}

// The turned side keeps scan rows top first and reverses each row. In a bottom-up bitmap that
// shows the scan rotated by 180 degrees.
TEST_F(Conversion, TurnedPicturesHaveTheirRowsReversedInPlace)
{
    const TiffPage image = page(8, 3);
    convert(TiffBuilder().page(image).build(), true);
    std::string expected;
    for (std::size_t row = 0; row < 3; ++row) {
        const std::string bytes = image.pixels.substr(row * 8, 8);
        expected.append(bytes.rbegin(), bytes.rend());
    }
    EXPECT_TRUE(testing::sameBytes(side(1).substr(1078), expected));
}

// 255 x 4100 = 1045500 bytes stays under 1 MiB, while 256 rows would be 1049600. So 600 rows split
// as 255 + 255 + 90.
TEST_F(Conversion, ASideOfManyBandsIsWrittenWholeWithEventsBetweenItsBands)
{
    // 4100 x 600 pixels: 255 rows a band, so three bands, the last one short.
    const TiffPage image = page(4100, 600, 3);
    for (bool bTurn : {false, true}) {
        SCOPED_TRACE(bTurn ? "turned" : "upright");
        int bands = 0;
        const ConversionResult result =
            convertScan(TiffBuilder().page(image).build(), folder, status, bTurn, [&] {
                ++bands;
                return true;
            });
        EXPECT_EQ(result.sideCount, 1);
        EXPECT_EQ(bands, 3);
        std::string expected;
        for (std::size_t row = 0; row < 600; ++row) {
            const std::string bytes = image.pixels.substr(row * 4100, 4100);
            expected += bTurn ? std::string(bytes.rbegin(), bytes.rend()) : bytes;
        }
        // Upright sides are stored bottom row first. Turned ones keep the order built above.
        if (!bTurn)
            expected = rowsLastFirst(expected, 4100);
        EXPECT_TRUE(testing::sameBytes(side(1).substr(1078), expected));
    }
}

TEST_F(Conversion, ARowWiderThanABandIsWrittenOneRowABand)
{
    // 1 MiB and 4 pixels a row: a band holds one row, never none.
    const std::uint32_t width = (1u << 20) + 4;
    const TiffPage image = page(width, 3, 5);
    int bands = 0;
    const ConversionResult result =
        convertScan(TiffBuilder().page(image).build(), folder, status, false, [&] {
            // A writer that makes no progress would go on for ever.
            return ++bands <= 3;
        });
    EXPECT_EQ(result.sideCount, 1);
    EXPECT_EQ(bands, 3);
    const std::string bitmap = side(1);
    // No row padding is expected, because the width is a multiple of 4.
    ASSERT_EQ(bitmap.size(), 1078 + std::size_t(width) * 3);
    EXPECT_TRUE(testing::sameBytes(bitmap.substr(1078), rowsLastFirst(image.pixels, width)));
}

// A write is staged in a file named with ".part" appended to its target. A leftover 0666 part file
// must not pass its rights on, and it must be gone afterwards.
TEST_F(Conversion, AStagedFileLeftWithWiderRightsIsWrittenOwnerOnly)
{
    // A part file of an earlier run, readable by all, is taken over: what
    // ends in place is the owner's alone all the same.
    struct Case
    {
        const char *name;
        std::function<void()> write;
        std::filesystem::path file;
    };
    const Case cases[] = {
        {"scan file", [&] { WriteScanFile(folder, TiffBuilder().page(page(8, 2)).build(), status); },
         folder.scanFile()},
        {"side image", [&] { convert(TiffBuilder().page(page(8, 2)).build()); }, folder.sideImageFile(1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(folder.prepare());
        const std::filesystem::path part = c.file.string() + ".part";
        zel::test::writeFile(part, "left by an earlier run");
        ::chmod(part.c_str(), 0666);
        c.write();
        ASSERT_TRUE(std::filesystem::exists(c.file));
        EXPECT_EQ(permissions(c.file), 0600u);
        EXPECT_FALSE(std::filesystem::exists(part));
    }
}

TEST_F(Conversion, AConversionStoppedBetweenBandsLeavesNoSideImage)
{
    // Two sides of two bands each: stopped in the first side, in the second
    // (the first written), and at the last band of the last side.
    const std::string file = TiffBuilder().page(page(4096, 300)).page(page(4096, 300, 1)).build();
    // The callback returns false on its stopAt-th call. 1 stops inside the first side, 3 in the
    // second side after the first is complete, and 4 at the very last band. In every case the
    // folder must end up empty and no status line is written.
    for (int stopAt : {1, 3, 4}) {
        SCOPED_TRACE(stopAt);
        int bands = 0;
        const ConversionResult result =
            convertScan(file, folder, status, false, [&] { return ++bands < stopAt; });
        EXPECT_EQ(bands, stopAt);
        EXPECT_TRUE(result.stopped);
        EXPECT_EQ(result.sideCount, 0);
        EXPECT_FALSE(result.showImage);
        EXPECT_EQ(status.lines, Lines{});
        for (const auto &entry : std::filesystem::directory_iterator(folder.path()))
            ADD_FAILURE() << "left: " << entry.path().filename();
    }
}

TEST_F(Conversion, AFolderThatIsThereKeepsItsRights)
{
    struct Case
    {
        unsigned mode;
        bool writable; // by this user
    };
    // A 0500 folder can only be written by root, which ignores the permission bits. The folder's
    // mode must be left as found either way.
    for (const Case c : {Case{0750, true}, Case{0500, ::geteuid() == 0}}) {
        SCOPED_TRACE(c.mode);
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directory(folder.path());
        ::chmod(folder.path().c_str(), c.mode);
        status.lines.clear();
        EXPECT_EQ(WriteScanFile(folder, TiffBuilder().page(page(8, 2)).build(), status), c.writable);
        EXPECT_EQ(permissions(folder.path()), c.mode);
        if (!c.writable) {
            ASSERT_EQ(status.lines.size(), 3u);
            EXPECT_EQ(status.lines[1], "WriteScanFile In BMPCreate");
            // rfind with position 0 checks only the start of the line, because the system's error
            // text follows.
            EXPECT_EQ(status.lines[2].rfind("Error:  75, Path/File access error (temp.TIF: ", 0), 0u);
        }
        ::chmod(folder.path().c_str(), 0700);
    }
}

TEST_F(Conversion, ScanFileIsWrittenAsReceivedAndConvertedFromDisk)
{
    TiffPage face = page(24, 8);
    face.micr = micrLine;
    const std::string file = TiffBuilder().page(face).page(page(24, 8, 1)).build();
    ASSERT_TRUE(WriteScanFile(folder, file, status));
    // The scan file holds the received bytes unchanged, and ProcessTIFFFile below reads it back
    // from disk.
    EXPECT_EQ(readFile(temporary.path() / "data" / "temp.TIF"), file);
    EXPECT_EQ(permissions(folder.scanFile()), 0600u);

    const ConversionResult result = ProcessTIFFFile(folder, status);
    EXPECT_EQ(status.lines, Lines{});
    EXPECT_EQ(result.sideCount, 2);
    EXPECT_EQ(result.micrText, micrLine);
    EXPECT_TRUE(testing::sameBytes(side(1).substr(1078), rowsLastFirst(face.pixels, 24)));
}

TEST_F(Conversion, TestInvertWritesTheFirstImageTopRowFirst)
{
    TiffPage image = page(24, 8);
    ASSERT_TRUE(WriteScanFile(folder, TiffBuilder().page(image).page(page(24, 8, 1)).build(), status));
    // TestInvert writes only the first image, to temp.bmp, with rows in scan order: 1078 + 24 x 8
    // = 1270 bytes, and no side files. A width that is not a multiple of 4 is refused with the
    // same line as convertScan.
    const ConversionResult result = TestInvert(folder, status);
    EXPECT_EQ(status.lines, Lines{});
    EXPECT_TRUE(result.showImage);
    EXPECT_EQ(result.shownFile, "temp.bmp");
    EXPECT_EQ(result.width, 24u);
    EXPECT_EQ(result.length, 8u);
    const std::string bitmap = readFile(folder.testImageFile());
    ASSERT_EQ(bitmap.size(), 1078u + 192u);
    EXPECT_TRUE(testing::sameBytes(bitmap.substr(1078), image.pixels));
    EXPECT_FALSE(exists("temp 1.bmp"));

    status.lines.clear();
    ASSERT_TRUE(WriteScanFile(folder, TiffBuilder().page(page(1102, 1)).build(), status));
    EXPECT_FALSE(TestInvert(folder, status).showImage);
    EXPECT_EQ(status.lines, Lines{"Width is:  1102"});
}

TEST_F(Conversion, MissingOrUnwritableFilesAreReported)
{
    // With no temp.TIF in the folder, the error is number 53.
    EXPECT_EQ(ProcessTIFFFile(folder, status).sideCount, 0);
    EXPECT_EQ(status.lines, (Lines{"Internal Error", "ProcessTIFFFile In modTiff",
                                   "Error:  53, File not found (temp.TIF)"}));

    // A file in the folder's place: the line names the folder, for the user to mend.
    status.lines.clear();
    zel::test::writeFile(temporary.path() / "blocked", "a file where the folder should be");
    const ImageFolder blocked(temporary.path() / "blocked");
    // A plain file where the folder should be gives error 75, naming the folder path.
    EXPECT_FALSE(WriteScanFile(blocked, "MM", status));
    EXPECT_EQ(status.lines, (Lines{"Internal Error", "WriteScanFile In BMPCreate",
                                   "Error:  75, Path/File access error (" + blocked.path().string() +
                                       ": Not a directory)"}));
}

TEST(SampleCheck, TheDemosPrinterSendsTwoSidesAndTheMicrLine)
{
    TempFolder temporary;
    const ImageFolder folder(temporary.path());
    StatusLines status;
    const ConversionResult result = convertScan(readFile(ZEL_SAMPLE_CHECK), folder, status);
    EXPECT_EQ(status.lines, Lines{});
    EXPECT_EQ(result.sideCount, 2);
    EXPECT_TRUE(result.showImage);
    EXPECT_EQ(result.width, 1104u);
    EXPECT_EQ(result.length, 576u);
    EXPECT_EQ(result.micrText, ")021000021) 1234567890( 0101");
}

TEST(ImageFolderLocation, IsTheUsersDataFolder)
{
    const std::string saved = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_DATA_HOME", "/data/of/user", 1);
    EXPECT_EQ(ImageFolder::userDataFolder(), std::filesystem::path("/data/of/user/ZelPrintDemo"));
    ::setenv("XDG_DATA_HOME", "relative/path", 1);
    EXPECT_EQ(ImageFolder::userDataFolder(), std::filesystem::path(home) / ".local/share/ZelPrintDemo");
    // Restores the environment for later tests. An empty saved value is treated as unset.
    if (saved.empty())
        ::unsetenv("XDG_DATA_HOME");
    else
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

TEST(ImageFolderNames, AreExact)
{
    EXPECT_EQ(scanFileName, "temp.TIF");
    EXPECT_EQ(sideImageFileName(1), "temp 1.bmp");
    EXPECT_EQ(sideImageFileName(12), "temp 12.bmp");
}

TEST(ShowErrorLines, FollowTheThreeLineForm)
{
    struct Case
    {
        long number;
        const char *third;
    };
    // The sign takes the place of the leading space, so "Error:  9" and "Error: -5" line up.
    const Case cases[] = {
        {9, "Error:  9, Subscript out of range"},
        {-5, "Error: -5, Subscript out of range"},
        {0, "Error:  0, Subscript out of range"},
    };
    for (const Case &c : cases) {
        StatusLines status;
        ShowError(status, "modTiff", "GetValues", c.number, "Subscript out of range");
        EXPECT_EQ(status.lines, (Lines{"Internal Error", "GetValues In modTiff", c.third}));
    }
}

} // namespace
} // namespace zel::imaging
