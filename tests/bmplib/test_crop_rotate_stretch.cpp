// Cropping to margins, quarter turns, stretching and copying: expected files
// are made by the test builder from the rules for each output, never taken
// from the library's own output.
#include "KvBmp.h"
#include "allocation.h"
#include "bmp_builder.h"
#include "crop_rotate_stretch.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

using namespace zel::test;
namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kInfoOffset = 14;

// An all-white 24-bit picture with the given non-white pixels.
BmpBuilder whitePicture(std::uint32_t width, std::uint32_t height)
{
    // Built at 24 bits because MakeMMBitmap refuses the 8-bit palette picture (see
    // InputsTheExportsCannotUse). Every pixel starts white, and callers chain colour() afterwards
    // to place the non-white pixels that define the box the crop finds.
    BmpBuilder picture(width, height, 24);
    for (std::uint32_t row = 0; row < height; ++row)
        for (std::uint32_t x = 0; x < width; ++x)
            picture.colour(x, row, kBmpWhite);
    return picture;
}

// The bitmap MakeMMBitmap writes for `cropped` (index 0 white, 1 not white):
// 8 bits, entry 0 white and the other 255 entries zero.
BmpBuilder marginBitmap(std::uint32_t width, std::uint32_t height)
{
    // Only entry 0 is set to white. Index 1 marks a non-white pixel of the box, and pixels never
    // given an index are expected to read back as zero bytes, that is, white.
    BmpBuilder expected(width, height, 8);
    expected.entry(0, kBmpWhite);
    return expected;
}

// A palette picture whose pixels and entries are all told apart.
BmpBuilder numberedPicture(std::uint32_t width, std::uint32_t height, unsigned bits)
{
    BmpBuilder picture(width, height, bits);
    // There are 2, 16 or 256 entries for 1, 4 or 8 bits. Entry i gets blue-ish byte i, a second
    // byte of 255 - i and a constant 40, so no two entries share a colour. The fourth palette byte
    // is i % 3, so that byte is checked as well.
    const unsigned entries = 1u << bits;
    for (unsigned i = 0; i < entries; ++i)
        picture.entry(i, {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 40},
                      static_cast<std::uint8_t>(i % 3));
    for (std::uint32_t row = 0; row < height; ++row)
        for (std::uint32_t x = 0; x < width; ++x)
            picture.index(x, row, (x * 7 + row * 13 + x * row) % entries);
    return picture;
}

// Palette index of pixel x in stored row `row` of a bitmap file, read with
// the packing rules directly (not through the library).
unsigned indexAt(const std::string &file, std::uint32_t x, std::uint32_t row)
{
    // Width comes from byte 18 and depth from byte 28 of the standard 54-byte header, read
    // straight from the file bytes.
    const std::uint32_t width = read32(file, 18);
    const unsigned bits = static_cast<std::uint8_t>(file.at(28));
    // Rows are padded to whole 32-bit words. For example, 13 pixels at 4 bits is 52 bits, and (52
    // + 31) / 32 * 4 = 8 bytes per row.
    const std::size_t stride = (std::size_t{width} * bits + 31) / 32 * 4;
    const auto byte = [&](std::size_t at) {
        // The pixel start is taken from the offset field at byte 10 rather than assumed to follow
        // the palette, so files with a gap before the pixels are read correctly.
        return static_cast<std::uint8_t>(file.at(read32(file, 10) + row * stride + at));
    };
    switch (bits) {
    case 1:
        // At 1 bit the leftmost pixel is the high bit. For example, x = 10 is byte 1, shifted
        // right by 7 - 2 = 5.
        return (byte(x / 8) >> (7 - x % 8)) & 1;
    case 4:
        // At 4 bits an even x is the high nibble and an odd x the low nibble of byte x / 2.
        return x % 2 == 0 ? byte(x / 2) >> 4 : byte(x / 2) & 15;
    default:
        return byte(x);
    }
}

// The same palette, colour counts and resolution as `input`, empty pixels.
BmpBuilder samePaletteAs(const BmpBuilder &input, const std::string &inputBytes, std::uint32_t width,
                         std::uint32_t height)
{
    BmpBuilder out(width, height, input.bitsPerPixel());
    const unsigned entries = 1u << input.bitsPerPixel();
    for (unsigned i = 0; i < entries; ++i) {
        // Palette entries are read as four bytes each from byte 54, right after a 14-byte file
        // header and a 40-byte info header. The fourth byte is passed as entry()'s third argument,
        // so it is compared too.
        const std::size_t at = 54 + 4 * i;
        out.entry(i,
                  {static_cast<std::uint8_t>(inputBytes[at]), static_cast<std::uint8_t>(inputBytes[at + 1]),
                   static_cast<std::uint8_t>(inputBytes[at + 2])},
                  static_cast<std::uint8_t>(inputBytes[at + 3]));
    }
    return out;
}

// Input file `input` in `folder`; the export is asked to write `output`.
struct Files
{
    // folder is declared first so it exists before the default initialisers of input and output
    // join paths onto it.
    TempFolder folder;
    fs::path input = folder / "in.bmp";
    fs::path output = folder / "out.bmp";
};

} // namespace

// ---------------------------------------------------------------- MakeMMBitmap

TEST(MakeMMBitmap, OnePixelBecomesOneColumnOfSixteenRowsWithTheStandardHeader)
{
    // Gap 6 puts six extra bytes before the pixels, so the export must find them through the
    // offset field at byte 10.
    for (std::uint32_t gap : {0u, 6u}) {
        SCOPED_TRACE("gap before the pixels " + std::to_string(gap));
        Files files;
        BmpBuilder input = whitePicture(12, 10);
        input.colour(5, 7, {10, 20, 30}).gap(gap);
        writeFile(files.input, input.bytes());
        // With all four margins zero, the single non-white pixel at (5, 7) is the whole box: one
        // column and one row.
        ASSERT_EQ(MakeMMBitmap(files.input.c_str(), files.output.c_str(), 0, 0, 0, 0), KVBMP_DONE);
        const std::string out = readFile(files.output);
        // The size is 54 header bytes, plus 256 entries of 4 bytes (1024), plus 16 rows of 4 bytes
        // (one 8-bit pixel padded to a word): 54 + 1024 + 64 = 1142.
        ASSERT_EQ(out.size(), 1142u);
        EXPECT_EQ(out.substr(0, 2), "BM");
        EXPECT_EQ(read32(out, 2), 1142u);
        EXPECT_EQ(read32(out, 6), 0u);
        EXPECT_EQ(read32(out, 10), 1078u);
        EXPECT_EQ(read32(out, 18), 1u);
        EXPECT_EQ(read32(out, 22), 16u);
        // Bits per pixel is a 16-bit field at byte 28, followed by the compression field, so only
        // the low half is compared.
        EXPECT_EQ(read32(out, 28) & 0xFFFF, 8u);
        EXPECT_EQ(read32(out, 34), 64u);
        // Fifteen zero rows of four bytes, then the row holding index 1.
        std::string rows(64, '\0');
        // Byte 60 is the first byte of stored row 15, the last of the 16. The single box row is
        // stored there and the 15 rounding rows below it.
        rows[60] = 1;
        EXPECT_EQ(out.substr(1078), rows);
        // The builder's own bytes must agree with the hand-made header and rows above, which also
        // checks the helper used by the later tests.
        EXPECT_EQ(out, marginBitmap(1, 16).index(0, 15, 1).bytes());
    }
}

TEST(MakeMMBitmap, MarginsSurroundTheBoxAndTheRoundingRowsGoAtTheBottom)
{
    Files files;
    // The box: columns 3-12, rows 5-24 (10 x 20), marked by its corners; a
    // pixel with one byte below 255 counts as not white.
    BmpBuilder input = whitePicture(30, 40);
    // Black at (3, 5) and red at (12, 24) fix the box corners. The pixel at (7, 11) has one byte
    // at 254, and the inner blue and green pixels must not widen the box.
    input.colour(3, 5, kBmpBlack).colour(12, 24, kBmpRed).colour(7, 11, {255, 255, 254});
    input.colour(9, 18, kBmpBlue).colour(4, 24, kBmpGreen);
    writeFile(files.input, input.bytes());
    // From the expected layout, the third and fourth arguments are the 4 columns on the left and 5
    // on the right, the first is the 2 rows at the top, and the second is the 3 rows at the
    // bottom.
    ASSERT_EQ(MakeMMBitmap(files.input.c_str(), files.output.c_str(), 2, 3, 4, 5), KVBMP_DONE);
    const std::string out = readFile(files.output);
    // Width is 4 + 10 + 5 = 19.
    EXPECT_EQ(read32(out, 18), 19u);
    EXPECT_EQ(read32(out, 22), 32u); // 2 + 20 + 3 = 25, raised to 32
    // 19 pixels at 8 bits is 152 bits, padded to 20 bytes per row, and 32 rows give 640 bytes.
    EXPECT_EQ(read32(out, 34), 20u * 32);
    // Input stored row 5 + r maps to output stored row 10 + r, because stored rows run bottom-up:
    // 3 margin rows plus 7 rounding rows come first, the box fills rows 10 to 29, and 2 margin
    // rows follow.
    BmpBuilder expected = marginBitmap(19, 32);
    // 32 - 20 - 2 = 10 zero rows at the bottom, 2 at the top, 4 zero columns left.
    for (std::uint32_t row = 0; row < 20; ++row)
        for (std::uint32_t column = 0; column < 10; ++column)
            if (!(input.colourAt(3 + column, 5 + row) == kBmpWhite))
                expected.index(4 + column, 10 + row, 1);
    EXPECT_EQ(out, expected.bytes());
}

TEST(MakeMMBitmap, AHeightAlreadyAMultipleOfSixteenGetsNoExtraRows)
{
    Files files;
    // The box spans columns 1 to 2 and all 16 rows. Only the left margin is 1, so the output is 1
    // + 2 = 3 wide and the pixels land in columns 1 and 2.
    BmpBuilder input = whitePicture(4, 16);
    input.colour(1, 0, kBmpBlack).colour(2, 15, kBmpBlack);
    writeFile(files.input, input.bytes());
    ASSERT_EQ(MakeMMBitmap(files.input.c_str(), files.output.c_str(), 0, 0, 1, 0), KVBMP_DONE);
    EXPECT_EQ(readFile(files.output), marginBitmap(3, 16).index(1, 0, 1).index(2, 15, 1).bytes());
}

// ---------------------------------------------------------------- RotateBitmap

TEST(RotateBitmap, TurnsATenByThreeOneBitPictureEachWay)
{
    // One case per direction: where the input's top-left pixel must land in the 3 x 10 output, and
    // the byte that pixel makes in its row.
    struct Case
    {
        std::uint32_t direction;
        std::uint32_t row; // stored row of the output holding the input's top-left pixel
        std::uint32_t x;
        unsigned char byte; // that row's first byte
    };
    // Counter-clockwise the top-left pixel goes to the bottom left, clockwise to the top right.
    for (const Case &c : {Case{1, 0, 0, 0x80}, Case{2, 9, 2, 0x20}}) {
        SCOPED_TRACE("direction " + std::to_string(c.direction));
        Files files;
        BmpBuilder input(10, 3, 1);
        // The second argument of coloursUsed and the fourth byte of entry 1 are set to non-default
        // values, so any header or palette field rebuilt rather than copied shows up in the
        // comparison.
        input.palette({kBmpWhite, kBmpRed}).entry(1, kBmpRed, 1).coloursUsed(2, 1);
        input.index(0, 2, 1); // stored row 2 is the top row
        std::string inputBytes = input.bytes();
        // Bytes 6 to 9 are the reserved words of the file header.
        patch32(inputBytes, 6, 0x04030201); // reserved words are copied
        writeFile(files.input, inputBytes);
        ASSERT_EQ(RotateBitmap(files.input.c_str(), files.output.c_str(), c.direction), KVBMP_DONE);
        const std::string out = readFile(files.output);
        BmpBuilder expected(3, 10, 1);
        expected.palette({kBmpWhite, kBmpRed}).entry(1, kBmpRed, 1).coloursUsed(2, 1).index(c.x, c.row, 1);
        std::string expectedBytes = expected.bytes();
        patch32(expectedBytes, 6, 0x04030201);
        EXPECT_EQ(out, expectedBytes);
        // 3 pixels pack into one byte, padded to 4; 10 rows; 2 entries.
        EXPECT_EQ(read32(out, 2), 4u * 10 + 8 + 54);
        // Pixels start at 62 = 54 + 8. Direction 1 gives stored row 0, bit 7 (0x80). Direction 2
        // gives stored row 9, x = 2, which is 0x80 >> 2 = 0x20.
        EXPECT_EQ(static_cast<unsigned char>(out.at(62 + 4 * c.row)), c.byte);
    }
}

TEST(RotateBitmap, MapsEveryPixelOfEachDepthAndFourTurnsGiveTheInputBack)
{
    for (unsigned bits : {1u, 4u, 8u}) {
        // The sizes give odd widths and heights and a 33-pixel row that crosses a 32-bit word at 1
        // bit, so padding is tested both before and after the turn.
        for (auto [width, height] : {std::pair{13u, 7u}, std::pair{9u, 17u}, std::pair{33u, 1u}}) {
            SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(width) + " x " +
                         std::to_string(height));
            Files files;
            const BmpBuilder input = numberedPicture(width, height, bits);
            const std::string inputBytes = input.bytes();
            writeFile(files.input, inputBytes);
            for (std::uint32_t direction : {1u, 2u}) {
                // The turned picture swaps width and height and must keep the input's palette.
                BmpBuilder expected = samePaletteAs(input, inputBytes, height, width);
                for (std::uint32_t r = 0; r < width; ++r)
                    for (std::uint32_t k = 0; k < height; ++k) {
                        // Output pixel (k, r) comes from input column r and row height - 1 - k for
                        // direction 1, or from column width - 1 - r and row k for direction 2. On
                        // the 10 x 3 case, direction 2 sends output (2, 9) to input (0, 2), the
                        // top-left pixel.
                        const std::uint32_t x = direction == 1 ? r : width - 1 - r;
                        const std::uint32_t y = direction == 1 ? height - 1 - k : k;
                        expected.index(k, r, indexAt(inputBytes, x, y));
                    }
                ASSERT_EQ(RotateBitmap(files.input.c_str(), files.output.c_str(), direction), KVBMP_DONE);
                EXPECT_EQ(readFile(files.output), expected.bytes()) << "direction " << direction;
            }
            // Four turns either way, and one turn each way, give the input.
            for (const std::vector<std::uint32_t> &turns :
                 {std::vector<std::uint32_t>{1, 1, 1, 1}, {2, 2, 2, 2}, {1, 2}, {2, 1}}) {
                // Each turn reads the previous turn's file, so the last file must equal the input
                // byte for byte, headers included.
                fs::path from = files.input;
                for (std::size_t i = 0; i < turns.size(); ++i) {
                    const fs::path to = files.folder / ("turn" + std::to_string(i) + ".bmp");
                    ASSERT_EQ(RotateBitmap(from.c_str(), to.c_str(), turns[i]), KVBMP_DONE);
                    from = to;
                }
                EXPECT_EQ(readFile(from), inputBytes);
            }
        }
    }
}

TEST(RotateBitmap, PixelsFollowThePaletteEvenWhenTheInputLeftAGapBeforeThem)
{
    Files files;
    const BmpBuilder plain = numberedPicture(5, 3, 4);
    BmpBuilder withGap = numberedPicture(5, 3, 4);
    // Ten bytes are inserted before the pixels of an otherwise identical picture.
    withGap.gap(10);
    writeFile(files.input, withGap.bytes());
    writeFile(files.folder / "plain.bmp", plain.bytes());
    ASSERT_EQ(RotateBitmap(files.input.c_str(), files.output.c_str(), 1), KVBMP_DONE);
    ASSERT_EQ(RotateBitmap((files.folder / "plain.bmp").c_str(), (files.folder / "plain_out.bmp").c_str(), 1),
              KVBMP_DONE);
    const std::string out = readFile(files.output);
    // The output is written without the gap, so its pixels start right after 16 entries of 4
    // bytes, and it must equal the turn of the gap-free copy.
    EXPECT_EQ(read32(out, 10), 54u + 4 * 16);
    EXPECT_EQ(out, readFile(files.folder / "plain_out.bmp"));
}

// ---------------------------------------------------------------- StretchBitmap

TEST(StretchBitmap, ScalesAHundredByFiftyPictureByTheRatioOfTheWidths)
{
    // Each case gives the width asked for, the expected output size, and the source mapping for a
    // row or column index. The same function is used for both because the height scales by the
    // same ratio as the width.
    struct Case
    {
        std::uint32_t newWidth;
        std::uint32_t width, height;
        // Source column or row of output column or row n, from the rule
        // "integer part of n / ratio" with an exact ratio.
        std::function<std::uint32_t(std::uint32_t)> source;
    };
    // Width 150 is a ratio of 1.5, so 75 rows, and output 4 reads source 8 / 3 = 2. Width 0 leaves
    // the 100 x 50 size unchanged. Width 50 halves both and reads every second pixel.
    const Case cases[] = {
        {150, 150, 75, [](std::uint32_t n) { return n * 2 / 3; }},
        {0, 100, 50, [](std::uint32_t n) { return n; }},
        {100, 100, 50, [](std::uint32_t n) { return n; }},
        {50, 50, 25, [](std::uint32_t n) { return n * 2; }},
    };
    for (unsigned bits : {8u, 4u, 1u}) {
        Files files;
        BmpBuilder input = numberedPicture(100, 50, bits);
        input.coloursUsed(3, 2);
        std::string inputBytes = input.bytes();
        // A non-zero reserved word and colour counts of 3 and 2 are written here; the expected
        // header below has reserved 0 and counts of all entries and 0, so copied fields would
        // fail.
        patch32(inputBytes, 6, 0x0A0B0C0D);
        writeFile(files.input, inputBytes);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::to_string(bits) + " bits to width " + std::to_string(c.newWidth));
            // StretchBitmap takes the output path before the input path, unlike the other exports.
            ASSERT_EQ(StretchBitmap(c.newWidth, files.output.c_str(), files.input.c_str()), KVBMP_DONE);
            BmpBuilder expected = samePaletteAs(input, inputBytes, c.width, c.height);
            // The header is rebuilt: reserved 0, colours used = entries, important 0.
            expected.coloursUsed(1u << bits, 0);
            // Output row i and column j read input row source(i) and column source(j); rows are
            // stored rows, as everywhere in this file.
            for (std::uint32_t i = 0; i < c.height; ++i)
                for (std::uint32_t j = 0; j < c.width; ++j)
                    expected.index(j, i, indexAt(inputBytes, c.source(j), c.source(i)));
            EXPECT_EQ(readFile(files.output), expected.bytes());
        }
    }
}

TEST(StretchBitmap, OddRatiosTakeTheIntegerPartOverStoredRows)
{
    Files files;
    const BmpBuilder input = numberedPicture(9, 5, 4);
    const std::string inputBytes = input.bytes();
    writeFile(files.input, inputBytes);
    // 13 / 9 x 5 = 7.2: 7 rows.
    ASSERT_EQ(StretchBitmap(13, files.output.c_str(), files.input.c_str()), KVBMP_DONE);
    // The ratio is 1.444…. For example, output column 12 reads 12 / 1.444 = 8.3, so column 8, and
    // output row 6 reads 4.15, so row 4.
    const double ratio = 13.0 / 9.0;
    BmpBuilder expected = samePaletteAs(input, inputBytes, 13, 7);
    expected.coloursUsed(16, 0);
    for (std::uint32_t i = 0; i < 7; ++i)
        for (std::uint32_t j = 0; j < 13; ++j)
            expected.index(j, i,
                           indexAt(inputBytes, static_cast<std::uint32_t>(j / ratio),
                                   static_cast<std::uint32_t>(i / ratio)));
    EXPECT_EQ(readFile(files.output), expected.bytes());
}

TEST(StretchBitmap, AnOutputOfMoreThanSixtyFiveThousandColumnsIsScaledWhole)
{
    // 33000 x 1 to 66001 columns: 2 rows, the second repeating the first;
    // random indices so no column can stand in for another.
    std::mt19937 random(9);
    // Random indices replace the numbered pattern, so that mapping a column to the wrong source
    // column would almost surely change a byte.
    for (unsigned bits : {1u, 4u, 8u}) {
        SCOPED_TRACE(std::to_string(bits) + " bits");
        Files files;
        BmpBuilder input = numberedPicture(33000, 1, bits);
        for (std::uint32_t x = 0; x < 33000; ++x)
            input.index(x, 0, random() % (1u << bits));
        const std::string inputBytes = input.bytes();
        writeFile(files.input, inputBytes);
        ASSERT_EQ(StretchBitmap(66001, files.output.c_str(), files.input.c_str()), KVBMP_DONE);
        // The ratio is 66001 / 33000 = 2.00003, so the single input row gives 2 output rows. The
        // last column, 66000, maps to 66000 / 2.00003 = 32999.5, that is column 32999.
        const double ratio = 66001.0 / 33000.0;
        BmpBuilder expected = samePaletteAs(input, inputBytes, 66001, 2);
        expected.coloursUsed(1u << bits, 0);
        for (std::uint32_t i = 0; i < 2; ++i)
            for (std::uint32_t j = 0; j < 66001; ++j)
                expected.index(j, i, indexAt(inputBytes, static_cast<std::uint32_t>(j / ratio), 0));
        // The files are compared with a plain truth test, so a failure does not print two
        // 66001-pixel files.
        EXPECT_TRUE(readFile(files.output) == expected.bytes());
    }
}

TEST(StretchBitmap, ANewHeightOfZeroWritesOnlyTheHeaders)
{
    Files files;
    // 100 x 1 stretched to width 50 gives 1 x 0.5 = 0.5 rows, which truncates to none.
    writeFile(files.input, numberedPicture(100, 1, 8).bytes());
    ASSERT_EQ(StretchBitmap(50, files.output.c_str(), files.input.c_str()), KVBMP_DONE);
    const std::string out = readFile(files.output);
    // Only the 54 header bytes and 256 four-byte entries are left.
    ASSERT_EQ(out.size(), 54u + 1024);
    EXPECT_EQ(read32(out, 2), 54u + 1024);
    EXPECT_EQ(read32(out, 18), 50u);
    EXPECT_EQ(read32(out, 22), 0u);
    EXPECT_EQ(read32(out, 34), 0u);
}

TEST(ScaleBitmapBits, RefusesMissingBuffersAndZeroWidths)
{
    // Each buffer holds four bytes; the input is all 0xAB, and the output starts at zero so any
    // write is visible.
    std::vector<std::uint8_t> input(4, 0xAB), output(4, 0);
    struct Case
    {
        std::uint32_t inputWidth;
        const std::uint8_t *in;
        std::uint32_t newWidth;
        std::uint8_t *out;
        std::int32_t result;
    };
    for (const Case &c : {Case{2, nullptr, 2, output.data(), KVBMP_NO_PIXEL_BUFFER},
                          Case{2, input.data(), 2, nullptr, KVBMP_NO_PIXEL_BUFFER},
                          Case{2, input.data(), 0, output.data(), KVBMP_OUT_OF_RANGE},
                          Case{0, input.data(), 2, output.data(), KVBMP_OUT_OF_RANGE},
                          Case{2, input.data(), 2, output.data(), KVBMP_DONE}}) {
        // The arguments are input width and height, depth, input buffer, new width and height, and
        // output buffer; every case is one row of 8-bit pixels.
        EXPECT_EQ(kvbmp::ScaleBitmapBits(c.inputWidth, 1, 8, c.in, c.newWidth, 1, c.out), c.result);
    }
    // Only the last case succeeds, copying its two pixels. Bytes 2 and 3 stay zero, which also
    // shows that the refused calls wrote nothing.
    EXPECT_EQ(output, (std::vector<std::uint8_t>{0xAB, 0xAB, 0, 0}));
}

// ---------------------------------------------------------------- SaveBMP

TEST(SaveBMP, CopiesAnyFileOfAnySizeByteForByte)
{
    std::mt19937 random(7);
    // The sizes cover an empty file, one byte, sizes just under, at and over 10000, and a larger
    // file.
    for (std::size_t size : {0u, 1u, 9999u, 10000u, 10001u, 25000u}) {
        SCOPED_TRACE(size);
        Files files;
        std::string content(size, '\0');
        for (char &byte : content)
            byte = static_cast<char>(random());
        writeFile(files.input, content);
        // A longer existing output must be replaced entirely. If it were written over from the
        // start, its last bytes would remain and the comparison would fail.
        writeFile(files.output, std::string(30000, 'x')); // replaced, not overwritten in place
        ASSERT_EQ(SaveBMP(files.input.c_str(), files.output.c_str()), KVBMP_DONE);
        EXPECT_EQ(readFile(files.output), content);
    }
}

// ---------------------------------------------------------------- failures

namespace {

enum class Export { Crop, Rotate, Stretch, Copy };

const char *nameOf(Export function)
{
    switch (function) {
    case Export::Crop:
        return "MakeMMBitmap";
    case Export::Rotate:
        return "RotateBitmap";
    case Export::Stretch:
        return "StretchBitmap";
    case Export::Copy:
        return "SaveBMP";
    }
    return "";
}

// Each export is called with fixed arguments that suit usableInput: margins of 1, a
// counter-clockwise turn, width 3, or a plain copy.
std::int32_t call(Export function, const fs::path &input, const fs::path &output)
{
    switch (function) {
    case Export::Crop:
        return MakeMMBitmap(input.c_str(), output.c_str(), 1, 1, 1, 1);
    case Export::Rotate:
        return RotateBitmap(input.c_str(), output.c_str(), 1);
    case Export::Stretch:
        return StretchBitmap(3, output.c_str(), input.c_str());
    case Export::Copy:
        return SaveBMP(input.c_str(), output.c_str());
    }
    // This return is reached only if function holds a value outside the four enumerators.
    return -1;
}

// A file each export accepts.
std::string usableInput(Export function)
{
    // The crop needs a 24-bit picture with a non-white pixel; the other exports take the 8-bit
    // palette picture.
    if (function == Export::Crop)
        return whitePicture(5, 4).colour(2, 1, kBmpBlack).bytes();
    return numberedPicture(5, 4, 8).bytes();
}

// The code for an output that cannot be created.
std::int32_t notCreated(Export function)
{
    // When the output cannot be made, crop and stretch report KVBMP_CREATE_FAILED, while rotate
    // and copy report KVBMP_OPEN_FAILED.
    return function == Export::Crop || function == Export::Stretch ? KVBMP_CREATE_FAILED : KVBMP_OPEN_FAILED;
}

// Lists every export so that each failure test loops over all four.
constexpr Export kAll[] = {Export::Crop, Export::Rotate, Export::Stretch, Export::Copy};

} // namespace

TEST(GeometryFailures, AnOutputThatIsTheInputIsRefusedAndTheInputKept)
{
    for (Export function : kAll) {
        for (const char *how : {"same path", "hard link", "symbolic link"}) {
            SCOPED_TRACE(std::string(nameOf(function)) + ", " + how);
            Files files;
            const std::string content = usableInput(function);
            writeFile(files.input, content);
            fs::path output = files.input;
            // The output path is either the input itself, a hard link to it or a symbolic link to
            // it. All three must be recognised as the input, and the input bytes must survive.
            if (std::string(how) == "hard link")
                fs::create_hard_link(files.input, output = files.folder / "link.bmp");
            else if (std::string(how) == "symbolic link")
                fs::create_symlink(files.input, output = files.folder / "symlink.bmp");
            EXPECT_EQ(call(function, files.input, output), notCreated(function));
            EXPECT_EQ(readFile(files.input), content);
        }
    }
}

TEST(GeometryFailures, OutputsThatCannotBeCreatedOrWritten)
{
    for (Export function : kAll) {
        SCOPED_TRACE(nameOf(function));
        Files files;
        const std::string content = usableInput(function);
        writeFile(files.input, content);
        // The first path lies in a folder that does not exist, and the second names the temporary
        // folder itself, so neither can be created as a file.
        EXPECT_EQ(call(function, files.input, files.folder / "missing" / "out.bmp"), notCreated(function));
        EXPECT_EQ(call(function, files.input, files.folder.path()), notCreated(function)); // a folder
        if (fs::exists("/dev/full")) {
            // /dev/full accepts an open but fails every write for lack of space, so the export
            // gets as far as writing and must report KVBMP_WRITE_FAILED.
            EXPECT_EQ(call(function, files.input, "/dev/full"), KVBMP_WRITE_FAILED);
        }
        EXPECT_EQ(readFile(files.input), content);
    }
}

TEST(GeometryFailures, InputsTheExportsCannotUse)
{
    struct Case
    {
        Export function;
        std::string content; // empty: no file at all
        std::int32_t result;
    };
    const std::string palette8 = numberedPicture(5, 4, 8).bytes();
    const std::string trueColour = whitePicture(5, 4).colour(1, 1, kBmpBlack).bytes();
    // An empty content string means no input file is made, so each export reports
    // KVBMP_OPEN_FAILED. Both crop cases are refused: the palette picture, and the all-white
    // picture, which has no box. Rotate and stretch refuse 24 bits, a two-byte file and a file one
    // byte short.
    const Case cases[] = {
        {Export::Crop, "", KVBMP_OPEN_FAILED},
        {Export::Rotate, "", KVBMP_OPEN_FAILED},
        {Export::Stretch, "", KVBMP_OPEN_FAILED},
        {Export::Copy, "", KVBMP_OPEN_FAILED},
        {Export::Crop, palette8, KVBMP_NOT_USABLE},
        {Export::Crop, whitePicture(5, 4).bytes(), KVBMP_NOT_USABLE}, // nothing but white
        {Export::Rotate, trueColour, KVBMP_NOT_USABLE},
        {Export::Stretch, trueColour, KVBMP_NOT_USABLE},
        {Export::Rotate, "BM", KVBMP_NOT_USABLE},
        {Export::Stretch, palette8.substr(0, palette8.size() - 1), KVBMP_NOT_USABLE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.function)) + ", " + std::to_string(c.content.size()) + " bytes");
        Files files;
        if (!c.content.empty())
            writeFile(files.input, c.content);
        EXPECT_EQ(call(c.function, files.input, files.output), c.result);
        // A refused input must never leave an output file behind.
        EXPECT_FALSE(fs::exists(files.output));
        if (!c.content.empty()) {
            EXPECT_EQ(readFile(files.input), c.content);
        }
    }
    // An empty file cannot be read as a bitmap; SaveBMP copies it anyway.
    Files files;
    writeFile(files.input, "");
    // An input that exists but is empty fails with KVBMP_MAP_FAILED, not KVBMP_OPEN_FAILED, and
    // SaveBMP is left out because it copies the empty file.
    EXPECT_EQ(call(Export::Rotate, files.input, files.output), KVBMP_MAP_FAILED);
    EXPECT_FALSE(fs::exists(files.output));
}

TEST(GeometryFailures, AnInputHeldByAnotherOpenerFailsToOpen)
{
    for (Export function : kAll) {
        SCOPED_TRACE(nameOf(function));
        Files files;
        writeFile(files.input, usableInput(function));
        const int holder = open(files.input.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(holder, 0);
        // An exclusive flock lock on a separate descriptor stands in for another opener, and every
        // export must report KVBMP_OPEN_FAILED while it is held.
        ASSERT_EQ(flock(holder, LOCK_EX), 0);
        EXPECT_EQ(call(function, files.input, files.output), KVBMP_OPEN_FAILED);
        EXPECT_FALSE(fs::exists(files.output));
        // Closing the only descriptor releases the lock, after which the same call succeeds.
        close(holder);
        EXPECT_EQ(call(function, files.input, files.output), KVBMP_DONE);
    }
}

TEST(GeometryFailures, ArgumentsOutsideTheRangeGiveSeventeenAndNoFile)
{
    Files files;
    // This is a 1-bit 100 x 50 picture, so an output width near 2^31 gives rows of about 2^28
    // bytes and about 2^30 of them.
    const std::string picture = numberedPicture(100, 50, 1).bytes();
    const std::string crop = whitePicture(5, 4).colour(2, 1, kBmpBlack).bytes();
    writeFile(files.input, picture);
    writeFile(files.folder / "crop.bmp", crop);
    const fs::path cropInput = files.folder / "crop.bmp";
    // Directions other than 1 and 2 are refused. Two margins of 0xFFFFFFFF overflow a 32-bit sum.
    // A margin of 0x7FFFFFFF is too wide. A top margin of 0x7FFFFF00 plus the 1-row box rounds up
    // to 0x7FFFFF10 rows of 4 bytes, which exceeds 2^32. Widths of 2^31 or more are refused.
    const std::function<std::int32_t()> calls[] = {
        [&] { return RotateBitmap(files.input.c_str(), files.output.c_str(), 3); },
        [&] { return RotateBitmap(files.input.c_str(), files.output.c_str(), 0); },
        [&] { return MakeMMBitmap(cropInput.c_str(), files.output.c_str(), 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0); },
        [&] { return MakeMMBitmap(cropInput.c_str(), files.output.c_str(), 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu); },
        [&] { return MakeMMBitmap(cropInput.c_str(), files.output.c_str(), 0, 0, 0x7FFFFFFFu, 0); },
        // Fewer than 2^31 rows, but at four bytes each past the 32-bit file size.
        [&] { return MakeMMBitmap(cropInput.c_str(), files.output.c_str(), 0x7FFFFF00u, 0, 0, 0); },
        [&] { return StretchBitmap(0x80000000u, files.output.c_str(), files.input.c_str()); },
        [&] { return StretchBitmap(0xFFFFFFFFu, files.output.c_str(), files.input.c_str()); },
        // 2^31 - 1 wide and half as high: far beyond the file size field.
        [&] { return StretchBitmap(0x7FFFFFFFu, files.output.c_str(), files.input.c_str()); },
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE("call " + std::to_string(i));
        EXPECT_EQ(calls[i](), KVBMP_OUT_OF_RANGE);
        EXPECT_FALSE(fs::exists(files.output));
    }
    EXPECT_EQ(readFile(files.input), picture);
    EXPECT_EQ(readFile(cropInput), crop);
}

TEST(GeometryFailures, MemoryThatRunsOutGivesFifteen)
{
    struct Limit
    {
        // Sets the allocation limit for as long as the object lives; the destructor sets it back
        // to 0 when the block ends.
        Limit(std::uint64_t bytes) { kvbmp::setAllocationLimit(bytes); }
        ~Limit() { kvbmp::setAllocationLimit(0); }
    };
    for (Export function : kAll) {
        SCOPED_TRACE(nameOf(function));
        Files files;
        const std::string content = usableInput(function);
        writeFile(files.input, content);
        {
            // A limit of 2 bytes is below any buffer the exports need, so each call must fail with
            // KVBMP_OUT_OF_MEMORY.
            const Limit limit(2);
            EXPECT_EQ(call(function, files.input, files.output), KVBMP_OUT_OF_MEMORY);
        }
        // The copy creates its output before its buffer, as it always did;
        // the others fail before any output exists.
        if (function == Export::Copy) {
            // Under the limit the copy leaves an empty output file, while the other three exports
            // leave no file.
            EXPECT_EQ(readFile(files.output), "");
        } else {
            EXPECT_FALSE(fs::exists(files.output));
        }
        EXPECT_EQ(readFile(files.input), content);
    }
}

TEST(GeometryFailures, AReadOnlyInputIsRefusedOnlyWhereItIsOpenedForWriting)
{
    for (Export function : kAll) {
        SCOPED_TRACE(nameOf(function));
        Files files;
        const std::string content = usableInput(function);
        writeFile(files.input, content);
        // All write permission is removed, so the file can only be opened for reading.
        fs::permissions(files.input, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        // The stretch opens its input for reading and writing, as it always has.
        EXPECT_EQ(call(function, files.input, files.output),
                  function == Export::Stretch ? KVBMP_OPEN_FAILED : KVBMP_DONE);
        // Stretch fails to open the read-only input and writes nothing; the other three read it
        // and produce their output.
        EXPECT_EQ(fs::exists(files.output), function != Export::Stretch);
        EXPECT_EQ(readFile(files.input), content);
    }
}
