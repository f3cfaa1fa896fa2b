#include "bmp_builder.h"
#include "imaging/print_image.h"
#include "imaging/scan_conversion.h"
#include "tiff_builder.h"

#include <gtest/gtest.h>

namespace zel::imaging {
namespace {

using Strings = std::vector<zel::Bytes>;

// A grey bitmap of the side image files' layout, the pixels given in stored
// order (bottom row first); a negative height is written as a top-down file.
std::string bitmapFile(std::uint32_t width, std::int32_t height, const std::string &pixels,
                       unsigned bitsPerPixel = 8)
{
    const auto rows = static_cast<std::uint32_t>(std::abs(height));
    zel::test::BmpBuilder builder(width, rows, bitsPerPixel);
    if (bitsPerPixel == 8) {
        for (unsigned i = 0; i < 256; ++i)
            builder.entry(i, {std::uint8_t(i), std::uint8_t(i), std::uint8_t(i)});
        for (std::size_t i = 0; i < pixels.size(); ++i)
            builder.index(std::uint32_t(i % width), std::uint32_t(i / width),
                          static_cast<unsigned char>(pixels[i]));
    }
    std::string file = builder.bytes();
    if (height < 0)
        zel::test::patch32(file, 22, static_cast<std::uint32_t>(height));
    return file;
}

TEST(PrintImage, SmallBitmapGivesTheExactStream)
{
    // Stored row 0 black in columns 0 to 7, white everywhere else.
    std::string pixels(24 * 8, char(255));
    pixels.replace(0, 8, 8, '\0');
    const PrintImageJob job = printImageJob(bitmapFile(24, 8, pixels));
    ASSERT_EQ(job.outcome(), PrintImageJob::Outcome::Ready);
    EXPECT_EQ(job.strings(),
              (Strings{zel::hex("1B 40"), zel::hex("1B 63 30 02"),
                       zel::hex("1B 2A 21 08 00"
                                "FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                                "0C"),
                       zel::hex("1D 56 42 40 0C")}));
}

TEST(PrintImage, DotsFollowTheThresholdAndTheBandLayout)
{
    // Height 3: stored row n gives band bytes 3n to 3n + 2; column 24 b + j
    // gives bit 7 - j mod 8 of byte j div 8 in band b.
    std::string pixels(48 * 3, char(200));
    pixels[0] = char(99);            // row 0, column 0: dot
    pixels[1] = char(100);           // row 0, column 1: none
    pixels[2 * 48 + 24 + 10] = '\0'; // row 2, band 1, column 10: byte 7, bit 5
    pixels[1 * 48 + 47] = char(50);  // row 1, band 1, column 23: byte 5, bit 0
    const PrintImageJob job = printImageJob(bitmapFile(48, 3, pixels));
    ASSERT_EQ(job.strings().size(), 5u);
    EXPECT_EQ(job.strings()[2], zel::hex("1B 2A 21 03 00  80 00 00  00 00 00  00 00 00  0C"));
    EXPECT_EQ(job.strings()[3], zel::hex("1B 2A 21 03 00  00 00 00  00 00 01  00 20 00  0C"));
}

TEST(PrintImage, OneBandPerTwentyFourColumns)
{
    struct Case
    {
        std::uint32_t width;
        std::int32_t height;
        std::size_t bands;
        const char *bandStart;
    };
    const Case cases[] = {
        {1104, 1, 46, "1B 2A 21 01 00"},
        {1100, 1, 45, "1B 2A 21 01 00"},
        {24, 576, 1, "1B 2A 21 40 02"},
        {20, 2, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        const PrintImageJob job =
            printImageJob(bitmapFile(c.width, c.height, std::string(std::size_t(c.width) * c.height, '\0')));
        ASSERT_EQ(job.strings().size(), c.bands + 3);
        if (c.bands > 0) {
            EXPECT_EQ(job.strings()[2].substr(0, 5), zel::hex(c.bandStart));
            EXPECT_EQ(job.strings()[2].size(), 5 + 3 * std::size_t(c.height) + 1);
        }
    }
}

TEST(PrintImage, BitmapsItCannotReadAreRefused)
{
    const std::string good = bitmapFile(24, 2, std::string(48, '\0'));
    struct Case
    {
        const char *name;
        std::string file;
    };
    const Case cases[] = {
        {"truncated pixels", good.substr(0, good.size() - 1)},
        {"header only", good.substr(0, 54)},
        {"not a bitmap", "XX" + good.substr(2)},
        {"24 bits", bitmapFile(24, 2, std::string(48, '\0'), 24)},
        {"top-down", bitmapFile(24, -2, std::string(48, '\0'))},
        {"no width",
         [&] {
             std::string file = good;
             zel::test::patch32(file, 18, 0);
             return file;
         }()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PrintImageJob job = printImageJob(c.file);
        EXPECT_EQ(job.outcome(), PrintImageJob::Outcome::Unreadable);
        EXPECT_TRUE(job.strings().empty());
        EXPECT_FALSE(job.reason().empty());
    }
}

TEST(PrintImage, MissingSideFileMeansNoScan)
{
    zel::test::TempFolder temporary;
    EXPECT_EQ(printImageFile(temporary.path() / "temp 1.bmp").outcome(), PrintImageJob::Outcome::NoScan);
    EXPECT_EQ(printImageFile(temporary.path() / "").outcome(), PrintImageJob::Outcome::NoScan);
    EXPECT_EQ(printImageFile(std::filesystem::path()).outcome(), PrintImageJob::Outcome::NoScan);
}

TEST(PrintImage, ScannedLeftEdgeRunsAlongTheTopOfThePrint)
{
    // Only the top-left pixel of the scan is dark. The side file stores it in
    // its last row, so it is the first dot of the last column of band 0.
    zel::test::TempFolder temporary;
    const ImageFolder folder(temporary.path());
    StatusLines status;
    std::string pixels(24 * 4, char(255));
    pixels[0] = '\0';
    const std::string scan = testing::TiffBuilder().page({24, 4, pixels, {}, {}}).build();
    ASSERT_EQ(convertScan(scan, folder, status).sideCount, 1);
    const PrintImageJob job = printImageFile(folder.sideImageFile(1));
    ASSERT_EQ(job.strings().size(), 4u);
    EXPECT_EQ(job.strings()[2], zel::hex("1B 2A 21 04 00  00 00 00  00 00 00  00 00 00  80 00 00  0C"));
}

} // namespace
} // namespace zel::imaging
