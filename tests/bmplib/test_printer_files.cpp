// Palette bitmaps written as printer graphics-line files (1D 82 / 1D 83
// records, one per row) and logo files (one 1D 84 record), and the masking of
// real-time command pairs inside their image data.
#include "KvBmp.h"
#include "allocation.h"
#include "bmp_builder.h"
#include "link/bytes.h"
#include "printer_files.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <span>
#include <string>
#include <vector>

using namespace zel::test;
using zel::hex;

namespace {

using Save = std::int32_t (*)(const char *, const char *, std::int32_t);

// Zero bytes stand for dots that are not printed, and they pad each record out to its fixed data
// length.
std::string zeros(std::size_t count)
{
    return std::string(count, '\0');
}

// One monochrome graphics-line record: 1D 82 and 72 bytes of dots.
std::string monochromeLine(const std::string &dots = "")
{
    // A 576-dot row packs 8 dots per byte into 72 bytes, so each record is 2 + 72 = 74 bytes. dots
    // must hold at most 72 bytes; the rest is filled with zeros.
    return hex("1D 82") + dots + zeros(72 - dots.size());
}

// One two-colour graphics-line record: 1D 83, plane A, plane B (72 bytes each).
std::string twoColourLine(const std::string &planeA, const std::string &planeB)
{
    // Each record is 2 + 72 + 72 = 146 bytes. Both planes share the same bit layout, so a dot that
    // is set in both planes sets the same bit in each plane.
    return hex("1D 83") + planeA + zeros(72 - planeA.size()) + planeB + zeros(72 - planeB.size());
}

// The string is taken by value and copied into a byte vector because MaskRealtimeCommands changes
// the buffer in place. The caller gets a masked copy and its own bytes stay as they were.
std::string masked(std::string bytes)
{
    std::vector<std::uint8_t> buffer(bytes.begin(), bytes.end());
    kvbmp::MaskRealtimeCommands(buffer);
    return std::string(buffer.begin(), buffer.end());
}

// A 1-bit picture with black in entry 0 and white in entry 1, all white.
BmpBuilder blackFirstPicture(std::uint32_t width, std::uint32_t height)
{
    // Black sits in entry 0 and every pixel starts as entry 1 (white). Tests then draw a black dot
    // by setting a pixel to index 0.
    BmpBuilder picture(width, height, 1);
    picture.entry(0, kBmpBlack).entry(1, kBmpWhite).fillIndex(1);
    return picture;
}

// An 8-pixel-wide, 3-row picture of white, black and red (rows count from the
// bottom): top row red, black at x 0 and 1, middle row black at x 7, bottom
// row red at x 3.
BmpBuilder whiteBlackRedPicture(unsigned bits = 4)
{
    // bits lets the same pixels be built at 4 or 8 bits per pixel. Since y counts from the bottom,
    // y 2 is the first record written and y 0 is the last.
    BmpBuilder picture(8, 3, bits);
    picture.entry(0, kBmpWhite).entry(1, kBmpBlack).entry(2, kBmpRed).fillIndex(0);
    picture.index(0, 2, 2).index(1, 2, 1).index(7, 1, 1).index(3, 0, 2);
    return picture;
}

// Each test gets its own TempFolder. input() rewrites in.bmp on every call, and each save writes
// out.prn in that folder.
class PrinterFiles : public ::testing::Test
{
protected:
    std::string input(const BmpBuilder &picture)
    {
        const std::string path = folder / "in.bmp";
        writeFile(path, picture.bytes());
        return path;
    }
    std::string outputPath() const { return folder / "out.prn"; }
    bool outputExists() const { return std::filesystem::exists(outputPath()); }
    std::string output() const { return readFile(outputPath()); }

    TempFolder folder;
};

TEST_F(PrinterFiles, MonochromeGraphicsLineFileHasOneRecordPerRowFromTheTop)
{
    // Worked dots with MSB-first bytes: (0,9) is the top row, so the first byte is 0x80. (9,5) is
    // record 10 - 1 - 5 = 4, byte 1, bit 6, giving 0x40. (575,0) is the last record, byte 71, bit
    // 0, giving 0x01.
    BmpBuilder picture = blackFirstPicture(576, 10);
    picture.index(0, 9, 0).index(575, 0, 0).index(9, 5, 0);
    const std::string path = input(picture);
    std::string expected = monochromeLine(hex("80"));
    for (int row = 1; row < 9; ++row)
        expected += monochromeLine(row == 4 ? hex("00 40") : "");
    expected += monochromeLine(zeros(71) + hex("01"));
    // A picture with only black and white gives the same monochrome file for every select value,
    // including 7 and -1.
    for (const std::int32_t select : {0, 1, 2, 7, -1}) {
        SCOPED_TRACE(select);
        ASSERT_EQ(SaveBMPAsGfx(path.c_str(), outputPath().c_str(), select), KVBMP_DONE);
        // 10 rows of 74-byte records gives 740 bytes.
        EXPECT_EQ(output().size(), 10u * 74);
        EXPECT_EQ(output(), expected);
    }
    EXPECT_EQ(readFile(path), picture.bytes()) << "the input is never changed";
}

TEST_F(PrinterFiles, EveryBitDepthGivesTheSameDots)
{
    for (const unsigned bits : {1u, 4u, 8u}) {
        SCOPED_TRACE(bits);
        BmpBuilder picture(13, 2, bits);
        // A 1-bit palette has only entries 0 and 1. The deeper pictures use entries 9 and 4 to
        // show that dots follow the entry's colour, not its index.
        const unsigned black = bits == 1 ? 0 : 9;
        const unsigned white = bits == 1 ? 1 : 4;
        picture.entry(black, kBmpBlack).entry(white, kBmpWhite).fillIndex(white);
        // Top row: x 0 and 7 set bits 7 and 0 of byte 0 (0x81), and x 8 sets bit 7 of byte 1
        // (0x80). Bottom row: x 12 sets bit 3 of byte 1 (0x08).
        picture.index(0, 1, black).index(7, 1, black).index(8, 1, black).index(12, 0, black);
        ASSERT_EQ(SaveBMPAsGfx(input(picture).c_str(), outputPath().c_str(), 0), KVBMP_DONE);
        EXPECT_EQ(output(), monochromeLine(hex("81 80")) + monochromeLine(hex("00 08")));
        ASSERT_EQ(SaveBMPAsLogo(input(picture).c_str(), outputPath().c_str(), 0), KVBMP_DONE);
        // The header reads plane count 01, x = 02 bytes wide (13 dots round up to 16), y = 01
        // group of 8 rows. The data is 2 × 8 = 16 bytes: the two real rows, then 6 blank rows of 2
        // bytes each.
        EXPECT_EQ(output(), hex("1D 84 01 02 01 81 80 00 08") + zeros(6 * 2));
    }
}

TEST_F(PrinterFiles, TwoColourGraphicsLineRecordsCarryBothPlanes)
{
    const std::string path = input(whiteBlackRedPicture());
    ASSERT_EQ(SaveBMPAsGfx(path.c_str(), outputPath().c_str(), 1), KVBMP_DONE);
    // Three 146-byte two-colour records.
    EXPECT_EQ(output().size(), 146u * 3);
    // Red sets plane A only and black sets both planes. Top row: red x0 and black x1 give A C0, B
    // 40. Middle row: black x7 gives 01 01. Bottom row: red x3 gives A 10, B 00.
    EXPECT_EQ(output(), twoColourLine(hex("C0"), hex("40")) + twoColourLine(hex("01"), hex("01")) +
                            twoColourLine(hex("10"), hex("00")));
}

TEST_F(PrinterFiles, TwoColourLogoHoldsPlanesPerRowThenPaddingRows)
{
    const std::string path = input(whiteBlackRedPicture());
    ASSERT_EQ(SaveBMPAsLogo(path.c_str(), outputPath().c_str(), 1), KVBMP_DONE);
    // The header 02 01 01 means 2 planes, 1 byte wide, 8 rows. Each row holds its plane A byte
    // then its plane B byte, and 5 blank rows add 10 zero bytes. That gives 5 + 16 = 21 bytes.
    EXPECT_EQ(output(), hex("1D 84 02 01 01  C0 40  01 01  10 00  00 00 00 00 00 00 00 00 00 00"));
    EXPECT_EQ(output().size(), 21u);
}

TEST_F(PrinterFiles, SecondColourSetsPlaneAOnlyAndBlackBothPlanes)
{
    struct Case
    {
        const char *name;
        Bgr topLeft;
        std::int32_t select;
        const char *logo;
    };
    // Select 1 pairs with red and select 2 with blue. The top-left pixel decides which bits of the
    // first plane bytes are set.
    const Case cases[] = {
        {"red, select 1", kBmpRed, 1, "1D 84 02 01 01 80 00"},
        {"blue, select 2", kBmpBlue, 2, "1D 84 02 01 01 80 00"},
        {"black beside red", kBmpBlack, 1, "1D 84 02 01 01 80 80"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BmpBuilder picture(8, 3, 8);
        picture.entry(0, kBmpWhite).entry(1, c.topLeft).entry(2, kBmpRed).entry(3, kBmpBlue).fillIndex(0);
        picture.index(0, 2, 1);
        // The second colour somewhere else, so the picture is two-colour.
        picture.index(7, 0, c.select == 2 ? 3 : 2);
        ASSERT_EQ(SaveBMPAsLogo(input(picture).c_str(), outputPath().c_str(), c.select), KVBMP_DONE);
        // The first 7 bytes are the 5 header bytes, then the top row's plane A byte and its plane
        // B byte.
        EXPECT_EQ(output().substr(0, 7), hex(c.logo));
        ASSERT_EQ(SaveBMPAsGfx(input(picture).c_str(), outputPath().c_str(), c.select), KVBMP_DONE);
        // In the graphics record, plane A starts at offset 2 and plane B at 2 + 72 = 74. Those
        // bytes must equal logo bytes 5 and 6.
        EXPECT_EQ(output().substr(0, 3), hex("1D 83") + hex(c.logo).substr(5, 1));
        EXPECT_EQ(output().substr(74, 1), hex(c.logo).substr(6, 1));
    }
}

TEST_F(PrinterFiles, AColourTheFileCannotCarryGives12AndAnEmptyFile)
{
    struct Case
    {
        Bgr colour;
        std::int32_t select;
    };
    // Red is only accepted with select 1 and blue only with select 2. Green is accepted with none,
    // and select 0 or any other value rejects both red and blue.
    const Case cases[] = {{kBmpRed, 2},  {kBmpRed, 0},  {kBmpRed, 3},   {kBmpRed, -1},
                          {kBmpBlue, 1}, {kBmpBlue, 0}, {kBmpGreen, 1}, {kBmpGreen, 2}};
    for (const Case &c : cases) {
        for (const Save save : {SaveBMPAsGfx, SaveBMPAsLogo}) {
            SCOPED_TRACE(testing::Message()
                         << int{c.colour.red} << "," << int{c.colour.blue} << " select " << c.select);
            // The output is filled first so that the empty-file check proves it was emptied, not
            // merely left untouched.
            writeFile(outputPath(), "old content");
            BmpBuilder picture = whiteBlackRedPicture(8);
            // Entry 2 is the red pixels' entry, so this recolours every red pixel in the picture.
            picture.entry(2, c.colour);
            EXPECT_EQ(save(input(picture).c_str(), outputPath().c_str(), c.select), KVBMP_NOT_USABLE);
            ASSERT_TRUE(outputExists());
            EXPECT_EQ(output(), "");
        }
    }
}

TEST_F(PrinterFiles, EntriesNoPixelUsesNeverMatter)
{
    BmpBuilder picture(8, 1, 4);
    // Green sits in entry 1, but no pixel uses it. Only the black dot at x 2 (0x20) appears, so
    // every select succeeds.
    picture.entry(0, kBmpWhite).entry(1, kBmpGreen).entry(2, kBmpBlack).entry(3, kBmpRed).fillIndex(0);
    picture.index(2, 0, 2);
    for (const std::int32_t select : {0, 1, 2}) {
        ASSERT_EQ(SaveBMPAsLogo(input(picture).c_str(), outputPath().c_str(), select), KVBMP_DONE);
        EXPECT_EQ(output(), hex("1D 84 01 01 01 20") + zeros(7));
        ASSERT_EQ(SaveBMPAsGfx(input(picture).c_str(), outputPath().c_str(), select), KVBMP_DONE);
        EXPECT_EQ(output(), monochromeLine(hex("20")));
    }
}

TEST_F(PrinterFiles, PicturesTooLargeForTheRecordsAreRefusedBeforeAnyFileExists)
{
    struct Case
    {
        const char *name;
        Save save;
        std::uint32_t width;
        std::uint32_t height;
    };
    // A graphics line holds 72 bytes (576 dots), so 577 dots need 73 bytes. Logo x and y are
    // single header bytes counting 8 dots each, and 2041 would need 256. Unlike the colour
    // refusal, these cases leave no output file.
    const Case cases[] = {
        {"graphics line 577 wide", SaveBMPAsGfx, 577, 1},
        {"logo 2041 wide", SaveBMPAsLogo, 2041, 1},
        {"logo 2041 high", SaveBMPAsLogo, 1, 2041},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = input(blackFirstPicture(c.width, c.height));
        EXPECT_EQ(c.save(path.c_str(), outputPath().c_str(), 0), KVBMP_NOT_USABLE);
        EXPECT_FALSE(outputExists());
    }
}

TEST_F(PrinterFiles, LargestLogoUsesTheFullHeaderBytes)
{
    // 2040 = 255 × 8 fills both header bytes with FF. The only black dot, at x 2039 on the bottom
    // row, becomes bit 0 of the very last byte.
    BmpBuilder picture = blackFirstPicture(2040, 2040);
    picture.index(2039, 0, 0);
    ASSERT_EQ(SaveBMPAsLogo(input(picture).c_str(), outputPath().c_str(), 0), KVBMP_DONE);
    const std::string file = output();
    ASSERT_EQ(file.size(), 5u + 255u * 2040u);
    EXPECT_EQ(file.substr(0, 5), hex("1D 84 01 FF FF"));
    EXPECT_EQ(file.substr(file.size() - 1), hex("01"));
}

TEST_F(PrinterFiles, FileProblemsGiveTheirCodes)
{
    const std::string good = input(whiteBlackRedPicture());
    // A 24-bit picture has no palette to read colours from, so it is refused as not usable.
    BmpBuilder trueColour(4, 4, 24);
    const std::string trueColourPath = folder / "true.bmp";
    writeFile(trueColourPath, trueColour.bytes());
    const std::string emptyPath = folder / "empty.bmp";
    writeFile(emptyPath, "");
    // The folder "no" is never created, so the output cannot be opened.
    const std::string missingFolder = folder / "no" / "out.prn";
    struct Case
    {
        const char *name;
        std::string in;
        std::string out;
        std::int32_t code;
    };
    // /dev/full can be opened, but every write to it fails for lack of space.
    const Case cases[] = {
        {"missing input", folder / "missing.bmp", outputPath(), KVBMP_OPEN_FAILED},
        {"empty input", emptyPath, outputPath(), KVBMP_MAP_FAILED},
        {"24-bit input", trueColourPath, outputPath(), KVBMP_NOT_USABLE},
        {"output folder missing", good, missingFolder, KVBMP_OPEN_FAILED},
        {"output is the input", good, good, KVBMP_OPEN_FAILED},
        {"output cannot be written", good, "/dev/full", KVBMP_WRITE_FAILED},
    };
    for (const Case &c : cases) {
        for (const Save save : {SaveBMPAsGfx, SaveBMPAsLogo}) {
            SCOPED_TRACE(c.name);
            // The output is removed before each call so that outputExists reflects only this call.
            std::filesystem::remove(outputPath());
            EXPECT_EQ(save(c.in.c_str(), c.out.c_str(), 1), c.code);
            EXPECT_FALSE(outputExists());
        }
    }
    // Even when the output path names the input, the input keeps its original bytes.
    EXPECT_EQ(readFile(good), whiteBlackRedPicture().bytes());
}

TEST_F(PrinterFiles, NoMemoryForTheFileGives15AndAnEmptyFile)
{
    const std::string path = input(whiteBlackRedPicture());
    // Both results are captured while the limit is in force, and checked only after
    // setAllocationLimit(0). The graphics file's state is read before the logo save reuses the
    // same path.
    kvbmp::setAllocationLimit(20);
    const std::int32_t graphics = SaveBMPAsGfx(path.c_str(), outputPath().c_str(), 1);
    const bool graphicsFileLeft = outputExists() && output().empty();
    const std::int32_t logo = SaveBMPAsLogo(path.c_str(), outputPath().c_str(), 1);
    kvbmp::setAllocationLimit(0);
    EXPECT_EQ(graphics, KVBMP_OUT_OF_MEMORY);
    EXPECT_TRUE(graphicsFileLeft);
    EXPECT_EQ(logo, KVBMP_OUT_OF_MEMORY);
    ASSERT_TRUE(outputExists());
    EXPECT_EQ(output(), "");
}

TEST_F(PrinterFiles, AnExistingOutputIsReplaced)
{
    // 1000 bytes are longer than the 21-byte logo, so a size of 21 shows the old file was
    // truncated, not overwritten in place.
    writeFile(outputPath(), zeros(1000));
    ASSERT_EQ(SaveBMPAsLogo(input(whiteBlackRedPicture()).c_str(), outputPath().c_str(), 1), KVBMP_DONE);
    EXPECT_EQ(output().size(), 21u);
}

// ---- masking ----

TEST(MaskRealtimeCommands, MasksPairsInsideRecordWindowsOnly)
{
    struct Case
    {
        const char *name;
        std::string before;
        std::string after;
    };
    // A masking window covers a record's data: 72 bytes after 1D 82, 144 after 1D 83, and 8xy or
    // 16xy after a logo header. A pair is masked, 10 becoming 30 and 1D becoming 3D, only when
    // both of its bytes lie inside that window.
    const std::string line = hex("1D 82");
    const std::string data69 = zeros(69);
    // The two-colour case puts 10 at data byte 143, the last one, so its pair falls outside and it
    // stays. A 1D 84 03 header starts no window. A cut-off file still masks any whole pair before
    // the cut.
    const Case cases[] = {
        {"10 04 at the start of the data", line + hex("10 04") + zeros(70), line + hex("30 04") + zeros(70)},
        {"10 05", line + hex("00 10 05") + zeros(69), line + hex("00 30 05") + zeros(69)},
        {"1D 03, 1D 04, 1D 05", line + hex("1D 03 1D 04 1D 05") + zeros(66),
         line + hex("3D 03 3D 04 3D 05") + zeros(66)},
        {"10 06 and 1D 06 stay", line + hex("10 06 1D 06 10 03") + zeros(66),
         line + hex("10 06 1D 06 10 03") + zeros(66)},
        {"a run 10 10 04 masks the last 10 only", line + hex("10 10 04") + zeros(69),
         line + hex("10 30 04") + zeros(69)},
        {"1D 1D 05 masks the second only", line + hex("1D 1D 05") + zeros(69),
         line + hex("1D 3D 05") + zeros(69)},
        {"a pair ending on the last data byte", line + data69 + hex("00 10 04"),
         line + data69 + hex("00 30 04")},
        {"the last data byte before the next record", line + data69 + hex("00 00 10") + line + zeros(72),
         line + data69 + hex("00 00 10") + line + zeros(72)},
        {"the last data byte and a byte after the file's records", line + data69 + hex("00 00 1D 05"),
         line + data69 + hex("00 00 1D 05")},
        {"bytes before the first record", hex("10 04 1D 05") + line + zeros(72),
         hex("10 04 1D 05") + line + zeros(72)},
        {"two-colour record: window of 143", hex("1D 83") + zeros(141) + hex("10 04 10") + hex("04"),
         hex("1D 83") + zeros(141) + hex("30 04 10") + hex("04")},
        {"record prefixes inside the data start no record",
         line + hex("1D 84 02 FF FF") + zeros(67) + hex("10 04"),
         line + hex("1D 84 02 FF FF") + zeros(67) + hex("10 04")},
        {"monochrome logo: window of 8xy - 1", hex("1D 84 01 01 01") + zeros(6) + hex("1D 05 10 04"),
         hex("1D 84 01 01 01") + zeros(6) + hex("3D 05 10 04")},
        {"two-colour logo: window of 16xy - 1", hex("1D 84 02 01 02") + zeros(30) + hex("10 04 10 04"),
         hex("1D 84 02 01 02") + zeros(30) + hex("30 04 10 04")},
        {"logo header bytes are never masked", hex("1D 84 01 10 04") + zeros(8 * 16 * 4),
         hex("1D 84 01 10 04") + zeros(8 * 16 * 4)},
        {"a logo of another plane count is no record", hex("1D 84 03 01 01 10 04"),
         hex("1D 84 03 01 01 10 04")},
        {"file cut inside a record", line + hex("00 10 04 00 1D"), line + hex("00 30 04 00 1D")},
        {"file cut after a pair's first byte", hex("1D 83 00 10"), hex("1D 83 00 10")},
        {"file cut inside a logo header", hex("1D 84 01 10"), hex("1D 84 01 10")},
        {"empty", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zel::toHex(masked(c.before)), zel::toHex(c.after));
    }
}

TEST(MaskRealtimeCommands, MaskingTwiceEqualsOnceAndRecordByRecordEqualsTheWholeFile)
{
    // A fixed seed keeps the 300 random byte strings the same on every run.
    std::mt19937 random(17);
    const std::string pieces[] = {hex("1D 82"),
                                  hex("1D 83"),
                                  hex("1D 84 01 01 01"),
                                  hex("1D 84 02 02 01"),
                                  hex("10 04"),
                                  hex("10 05"),
                                  hex("1D 03"),
                                  hex("1D 05"),
                                  hex("10"),
                                  hex("1D"),
                                  hex("04"),
                                  hex("00")};
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        const int count = 1 + static_cast<int>(random() % 120);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random() % std::size(pieces)];
        const std::string once = masked(bytes);
        // Masked bytes 30 and 3D start no pair, so a second pass changes nothing.
        ASSERT_EQ(masked(once), once) << zel::toHex(bytes);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const bool masks = (bytes[i] == 0x10 && once[i] == 0x30) || (bytes[i] == 0x1D && once[i] == 0x3D);
            ASSERT_TRUE(once[i] == bytes[i] || masks) << i;
        }
    }
    // Whole graphics-line files, masked at once and one record at a time.
    std::string file;
    std::string byRecord;
    for (int record = 0; record < 50; ++record) {
        std::string line = hex(record % 2 == 0 ? "1D 82" : "1D 83");
        const std::size_t dataBytes = record % 2 == 0 ? 72 : 144;
        for (std::size_t i = 0; i < dataBytes; ++i)
            line += pieces[4 + random() % 8].substr(0, 1);
        file += line;
        byRecord += masked(line);
    }
    // Pairs never span the end of a window, so masking each record alone matches masking the whole
    // file.
    EXPECT_EQ(masked(file), byRecord);
}

TEST_F(PrinterFiles, DotsThatFormARealtimeCommandAreMaskedInTheFinishedFile)
{
    // Top row dots 00010000 00000100: the bytes 10 04.
    BmpBuilder picture = blackFirstPicture(16, 2);
    // x 3 and x 13 set bit 4 of byte 0 and bit 2 of byte 1.
    picture.index(3, 1, 0).index(13, 1, 0);
    // Bottom row dots 00011101 00000101: the bytes 1D 05.
    for (const std::uint32_t x : {3u, 4u, 5u, 7u, 13u, 15u})
        picture.index(x, 0, 0);
    const std::string path = input(picture);
    ASSERT_EQ(SaveBMPAsGfx(path.c_str(), outputPath().c_str(), 0), KVBMP_DONE);
    EXPECT_EQ(output(), monochromeLine(hex("30 04")) + monochromeLine(hex("3D 05")));
    ASSERT_EQ(SaveBMPAsLogo(path.c_str(), outputPath().c_str(), 0), KVBMP_DONE);
    // 16 dots wide and 2 rows give x 02 and y 01. The data is 16 bytes: the 4 masked row bytes,
    // then 12 zero bytes.
    EXPECT_EQ(output(), hex("1D 84 01 02 01 30 04 3D 05") + zeros(12));
}

TEST_F(PrinterFiles, LogoHeaderBytesThatFormAPairStayAsTheyAre)
{
    // 128 dots wide and 32 rows high: x = 10, y = 04.
    BmpBuilder picture = blackFirstPicture(128, 32);
    // Dots 125 to 127 on the bottom row become the last byte, 0x07. 128/8 = 16 (10 hex) and 32/8 =
    // 4 put 10 04 into the header, which masking leaves as it is.
    picture.index(127, 0, 0).index(126, 0, 0).index(125, 0, 0);
    ASSERT_EQ(SaveBMPAsLogo(input(picture).c_str(), outputPath().c_str(), 0), KVBMP_DONE);
    const std::string file = output();
    ASSERT_EQ(file.size(), 5u + 16u * 32u);
    EXPECT_EQ(file.substr(0, 5), hex("1D 84 01 10 04"));
    EXPECT_EQ(file.substr(file.size() - 1), hex("07"));
}

} // namespace
