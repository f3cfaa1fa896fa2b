// Scan files made by the TIFF library's own command-line tools, so the reader
// is checked against files it did not make itself.
#include "bmp_builder.h"
#include "byte_compare.h"
#include "imaging/scan_conversion.h"
#include "tiff_builder.h"

#include <gtest/gtest.h>

namespace zel::imaging {
namespace {

using testing::rowsLastFirst;
using zel::test::readFile;
using Lines = std::vector<std::string>;

// Each test works in its own temporary folder: the tools run inside it, the conversion writes its
// side bitmaps to the data folder in it, and refusals collect in status.
class TiffTools : public ::testing::Test
{
protected:
    std::filesystem::path file(const std::string &name) const { return temporary.path() / name; }

    // Runs a tool on files of the temporary folder; its chatter goes to a log.
    void run(const std::string &command)
    {
        const std::string line = "cd '" + temporary.path().string() + "' && " + command + " >>tools.log 2>&1";
        // A nonzero exit status fails the test and prints the command together with everything
        // logged so far.
        ASSERT_EQ(std::system(line.c_str()), 0) << command << "\n" << readFile(file("tools.log"));
    }

    // A raw grey picture made into a TIFF of one strip.
    void makeTiff(const std::string &name, const std::string &pixels, std::uint32_t width,
                  std::uint32_t length)
    {
        zel::test::writeFile(file(name + ".raw"), pixels);
        // Setting -r to the length puts every row in one strip; -M gives fill order 1, whereas the
        // -L used in the refusal test gives fill order 2.
        run("raw2tiff -M -c none -w " + std::to_string(width) + " -l " + std::to_string(length) +
            " -d byte -p minisblack -r " + std::to_string(length) + " " + name + ".raw " + name + ".tif");
    }

    ConversionResult convert(const std::string &name)
    {
        return convertScan(readFile(file(name)), folder, status);
    }

    // 1078 bytes come before the pixels of an 8-bit bitmap with a full palette: a 14-byte file
    // header, a 40-byte info header and 256 four-byte colours.
    std::string pixelsOfSide(int number) const { return readFile(folder.sideImageFile(number)).substr(1078); }

    zel::test::TempFolder temporary;
    ImageFolder folder{temporary.path() / "data"};
    StatusLines status;
};

TEST_F(TiffTools, TwoPageBigEndianFileGivesBothSides)
{
    const std::string face = testing::patternPixels(1104, 576, 4);
    const std::string back = testing::patternPixels(1104, 576, 5);
    makeTiff("face", face, 1104, 576);
    makeTiff("back", back, 1104, 576);
    // -B writes the copy big-endian and -r 576 keeps each page in one strip, so the reader meets
    // two directories in MM order.
    run("tiffcp -B -c none -r 576 face.tif back.tif scan.tif");
    ASSERT_EQ(readFile(file("scan.tif")).substr(0, 2), "MM");

    const ConversionResult result = convert("scan.tif");
    EXPECT_EQ(status.lines, Lines{});
    EXPECT_EQ(result.sideCount, 2);
    // 1078 + 1104 × 576 = 636982; rows of 1104 bytes need no padding to four bytes.
    EXPECT_EQ(readFile(folder.sideImageFile(1)).size(), 636982u);
    // Side bitmaps store their rows bottom-up, hence the comparison against the rows reversed.
    EXPECT_TRUE(testing::sameBytes(pixelsOfSide(1), rowsLastFirst(face, 1104)));
    EXPECT_TRUE(testing::sameBytes(pixelsOfSide(2), rowsLastFirst(back, 1104)));
}

TEST_F(TiffTools, LittleEndianFileAndMovedDirectoryAreRead)
{
    const std::string pixels = testing::patternPixels(64, 16, 6);
    makeTiff("small", pixels, 64, 16);
    run("tiffcp -L -c none -r 16 small.tif little.tif");
    ASSERT_EQ(readFile(file("little.tif")).substr(0, 2), "II");
    EXPECT_EQ(convert("little.tif").sideCount, 1);
    EXPECT_TRUE(testing::sameBytes(pixelsOfSide(1), rowsLastFirst(pixels, 64)));

    // Adding a tag rewrites the directory at the end of the file.
    run("tiffset -s 305 'scanner' little.tif");
    // The same pixels must come back after the directory has moved.
    EXPECT_EQ(convert("little.tif").sideCount, 1);
    EXPECT_TRUE(testing::sameBytes(pixelsOfSide(1), rowsLastFirst(pixels, 64)));
    EXPECT_EQ(status.lines, Lines{});
}

TEST_F(TiffTools, CompressedStripedAndBitReversedFilesAreRefused)
{
    makeTiff("small", testing::patternPixels(64, 16), 64, 16);
    run("tiffcp -c lzw small.tif lzw.tif");
    // Four rows per strip splits the 16 rows into the 4 strips named in the refusal below.
    run("tiffcp -c none -r 4 small.tif striped.tif");
    run("raw2tiff -L -c none -w 64 -l 16 small.raw reversed.tif");
    for (const char *name : {"lzw.tif", "striped.tif", "reversed.tif"})
        EXPECT_EQ(convert(name).sideCount, 0) << name;
    // Each refused file adds one line, in the order the files were converted; each of these
    // one-page files names image 1.
    EXPECT_EQ(status.lines, (Lines{"Image 1 not supported: compression 5", "Image 1 not supported: 4 strips",
                                   "Image 1 not supported: fill order 2"}));
}

TEST_F(TiffTools, BuilderMakesFilesTheLibraryCopies)
{
    const std::string pixels = testing::patternPixels(32, 8, 7);
    testing::TiffPage page{32, 8, pixels, std::string("MICR LINE"), {}};
    // Two identical pages; the text becomes tag 65002 in each directory.
    zel::test::writeFile(file("built.tif"), testing::TiffBuilder().page(page).page(page).build());
    // tiffcp must accept the builder's file, and the copy it writes must convert to both sides.
    run("tiffcp -c none built.tif copied.tif");
    EXPECT_EQ(convert("copied.tif").sideCount, 2);
    EXPECT_TRUE(testing::sameBytes(pixelsOfSide(2), rowsLastFirst(pixels, 32)));
}

} // namespace
} // namespace zel::imaging
