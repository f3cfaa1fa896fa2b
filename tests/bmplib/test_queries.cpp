// The five bitmap queries, called through the shared library's C interface.
#include "KvBmp.h"
#include "bmp_builder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

using namespace zel::test;

namespace {

// A preset written into the colour out-parameter before each call, so a failing call can be shown
// to have left it alone.
constexpr std::uint32_t kUntouched = 0xDEADBEEFu;

// The result code plus both out-values of FindMajorColor; colour and percent start at preset
// values that the checks later compare against.
struct Major
{
    std::int32_t result;
    std::uint32_t colour = kUntouched;
    // A negative preset, which no percentage expected in these tests takes.
    std::int32_t percent = -7;
};

Major findMajor(const std::filesystem::path &path, std::uint32_t rank, bool excludeWhite = false,
                bool excludeBlack = false)
{
    // Empty braces zero the result, while colour and percent take their member defaults.
    Major major{};
    // The out-parameters point into the struct, so whatever FindMajorColor writes, or leaves, is
    // what the caller sees.
    major.result =
        FindMajorColor(path.c_str(), rank, excludeWhite, excludeBlack, &major.colour, &major.percent);
    return major;
}

// Entry i of an 8-bit picture used by counts[i] pixels, in one row.
BmpBuilder pictureWithCounts(const std::vector<unsigned> &counts, const std::vector<Bgr> &colours)
{
    // The counts add up to the width of the single row: {5, 3, 7, 7} gives a 22-pixel row.
    unsigned total = 0;
    for (unsigned count : counts)
        total += count;
    BmpBuilder picture(total, 1, 8);
    picture.palette(colours);
    // x moves left to right, so entry 0 fills the first counts[0] pixels, then entry 1, and so on:
    // {1, 3} gives one pixel of entry 0, then three of entry 1.
    unsigned x = 0;
    for (unsigned i = 0; i < counts.size(); ++i)
        for (unsigned n = 0; n < counts[i]; ++n)
            picture.index(x++, 0, i);
    return picture;
}

} // namespace

// The query takes (path, exclude white, exclude black); the onlyWhite check further down shows
// which flag is white.
TEST(NumColors, FoldsEqualEntriesBeforeExcludingWhiteOrBlack)
{
    TempFolder folder;
    // 4 bits: white in entries 0 and 3, black in 1, red in 2; all used.
    BmpBuilder picture(4, 2, 4);
    picture.palette({kBmpWhite, kBmpBlack, kBmpRed, kBmpWhite});
    // These two lines set all 8 pixels, so all four entries are in use: entries 0 and 3 both hold
    // white and fold into one colour, leaving white, black and red.
    picture.index(0, 0, 0).index(1, 0, 3).index(2, 1, 1).index(3, 1, 2).index(0, 1, 3).index(1, 1, 3);
    picture.index(2, 0, 3).index(3, 0, 3);
    writeFile(folder / "p.bmp", picture.bytes());
    const std::string path = folder / "p.bmp";
    EXPECT_EQ(NumColors(path.c_str(), 0, 0), 3);
    EXPECT_EQ(NumColors(path.c_str(), 1, 0), 2);
    EXPECT_EQ(NumColors(path.c_str(), 0, 1), 2);
    EXPECT_EQ(NumColors(path.c_str(), 1, 1), 1);

    // Every entry here is white, so excluding white leaves zero colours, and zero is an answer
    // rather than the -1 of a failure.
    BmpBuilder onlyWhite(2, 1, 4);
    onlyWhite.palette({kBmpWhite, kBmpWhite}).index(1, 0, 1);
    writeFile(folder / "white.bmp", onlyWhite.bytes());
    EXPECT_EQ(NumColors((folder / "white.bmp").c_str(), 0, 0), 1);
    EXPECT_EQ(NumColors((folder / "white.bmp").c_str(), 1, 0), 0);
}

// Percentages are cut down, not rounded: 7 of 22 is 31.8 and gives 31, and 2 of 3 gives 66. Of the
// two entries used 7 times, c (entry 2) ranks above d (entry 3).
TEST(FindMajorColor, RanksByCountTheEarlierEntryFirstOnATieWithPercentages)
{
    TempFolder folder;
    const Bgr a{10, 20, 30}, b{40, 50, 60}, c{70, 80, 90}, d{100, 110, 120};
    writeFile(folder / "ties.bmp", pictureWithCounts({5, 3, 7, 7}, {a, b, c, d}).bytes());
    writeFile(folder / "quarters.bmp", pictureWithCounts({1, 3}, {kBmpRed, kBmpBlue}).bytes());
    writeFile(folder / "thirds.bmp", pictureWithCounts({2, 1}, {kBmpGreen, kBmpBlack}).bytes());
    writeFile(folder / "whites.bmp", pictureWithCounts({6, 3, 1}, {kBmpWhite, kBmpBlack, kBmpRed}).bytes());
    struct Case
    {
        const char *file;
        std::uint32_t rank;
        bool excludeWhite, excludeBlack;
        std::int32_t result;
        Bgr colour;
        std::int32_t percent;
    };
    const std::vector<Case> cases = {
        {"ties.bmp", 1, false, false, KVBMP_DONE, c, 31}, // 7 of 22
        {"ties.bmp", 2, false, false, KVBMP_DONE, d, 31},
        {"ties.bmp", 3, false, false, KVBMP_DONE, a, 22},
        {"ties.bmp", 4, false, false, KVBMP_DONE, b, 13},
        {"ties.bmp", 5, false, false, KVBMP_TOO_FEW_COLOURS, {}, 0},
        {"quarters.bmp", 1, false, false, KVBMP_DONE, kBmpBlue, 75},
        {"quarters.bmp", 2, false, false, KVBMP_DONE, kBmpRed, 25},
        {"quarters.bmp", 3, false, false, KVBMP_TOO_FEW_COLOURS, {}, 0},
        {"quarters.bmp", 0, false, false, KVBMP_OUT_OF_RANGE, {}, 0},
        {"quarters.bmp", 257, false, false, KVBMP_OUT_OF_RANGE, {}, 0},
        // 256 is a rank that can be asked; two colours are fewer.
        {"quarters.bmp", 256, false, false, KVBMP_TOO_FEW_COLOURS, {}, 0},
        {"thirds.bmp", 1, false, false, KVBMP_DONE, kBmpGreen, 66},
        {"thirds.bmp", 2, false, false, KVBMP_DONE, kBmpBlack, 33},
        // Excluded pixels still count in the whole the percentage is of.
        {"whites.bmp", 1, true, false, KVBMP_DONE, kBmpBlack, 30},
        {"whites.bmp", 1, true, true, KVBMP_DONE, kBmpRed, 10},
        {"whites.bmp", 2, true, true, KVBMP_TOO_FEW_COLOURS, {}, 0},
        {"missing.bmp", 1, false, false, KVBMP_OPEN_FAILED, {}, 0},
    };
    // SCOPED_TRACE names the file and rank in any failure inside this pass.
    for (const Case &t : cases) {
        SCOPED_TRACE(std::string(t.file) + " rank " + std::to_string(t.rank));
        const Major major = findMajor(folder / t.file, t.rank, t.excludeWhite, t.excludeBlack);
        EXPECT_EQ(major.result, t.result);
        // Only a successful call may write the colour and percentage; every failing case must
        // leave both presets as they were.
        if (t.result == KVBMP_DONE) {
            EXPECT_EQ(major.colour, colourWord(t.colour));
            EXPECT_EQ(major.percent, t.percent);
        } else {
            EXPECT_EQ(major.colour, kUntouched);
            EXPECT_EQ(major.percent, -7);
        }
    }
}

TEST(FindMajorColor, PercentageOfAHugePictureDoesNotOverflow)
{
    TempFolder folder;
    // 8000 x 6000 = 48 million pixels, one colour: 48e6 * 100 needs more than 32 bits.
    std::string file = BmpBuilder(8000, 1, 1).palette({kBmpRed, kBmpWhite}).bytes();
    // Offset 22 is the height field of the information header; raising it to 6000 calls for 5999
    // more rows.
    patch32(file, 22, 6000);
    // Each zero byte holds 8 pixels of entry 0, which is red, so the whole picture is one colour
    // and the percentage must be exactly 100.
    file.append(std::size_t{1000} * 5999, '\0');
    writeFile(folder / "huge.bmp", file);
    const Major major = findMajor(folder / "huge.bmp", 1);
    EXPECT_EQ(major.result, KVBMP_DONE);
    EXPECT_EQ(major.colour, colourWord(kBmpRed));
    EXPECT_EQ(major.percent, 100);
}

TEST(IsRBWBitmap, AnswersByTheColoursInUseAndClearsTheColourCounts)
{
    TempFolder folder;
    struct Case
    {
        const char *name;
        BmpBuilder picture;
        std::int32_t answer;
    };
    BmpBuilder blackWhite(9, 2, 1);
    // Pixel (8,1) uses entry 1, so both entries are in use.
    blackWhite.palette({kBmpBlack, kBmpWhite}).index(8, 1, 1).coloursUsed(2, 2);
    BmpBuilder greenUsed = blackWhite;
    // The copy keeps pixel (8,1) on entry 1, so the green it now holds is in use and the answer
    // becomes 0.
    greenUsed.entry(1, kBmpGreen);
    BmpBuilder greenUnused(3, 3, 8);
    // Entry 3 (green) is never used by any pixel, so it does not stop the answer from being 1.
    greenUnused.palette({kBmpWhite, kBmpRed, kBmpBlack, kBmpGreen})
        .index(1, 1, 1)
        .index(2, 2, 2)
        .coloursUsed(4, 1);
    BmpBuilder nibbles(3, 1, 4);
    nibbles.palette({kBmpWhite, kBmpRed, kBmpBlue}).index(2, 0, 2).coloursUsed(3, 3);
    BmpBuilder nearRed(1, 1, 8);
    // A colour close to red but not equal to it answers 0, so the match must be exact.
    nearRed.entry(0, {0, 0, 254}).coloursUsed(1, 0);
    const std::vector<Case> cases = {
        {"black and white", blackWhite, 1},
        {"a used entry turned green", greenUsed, 0},
        {"green in an unused entry", greenUnused, 1},
        {"blue in the last pixel of a 4-bit row", nibbles, 0},
        {"almost red", nearRed, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder / "p.bmp";
        // Whatever the answer, the file must differ from before only in the 32-bit fields at
        // offsets 46 and 50, the colours-used and colours-important fields of the information
        // header, which come back as zero.
        const std::string before = c.picture.bytes();
        writeFile(path, before);
        EXPECT_EQ(IsRBWBitmap(path.c_str()), c.answer);
        std::string expected = before;
        patch32(expected, 46, 0);
        patch32(expected, 50, 0);
        EXPECT_EQ(readFile(path), expected);
    }
}

// A file holding just the two signature bytes counts as a bitmap yet is unusable for the other
// queries. An empty file fails at mapping, not at the checks, and a folder fails like a missing
// file.
TEST(Queries, AnswerEachKindOfFile)
{
    TempFolder folder;
    writeFile(folder / "signature", "BM");
    writeFile(folder / "empty", "");
    writeFile(folder / "text", "Hello");
    // A 24-bit picture has no palette, so NumColors gives -1 and FindMajorColor calls it not
    // usable.
    writeFile(folder / "24", BmpBuilder(3, 2, 24).bytes());
    writeFile(folder / "8", BmpBuilder(3, 2, 8).palette({kBmpWhite}).bytes());
    std::filesystem::create_directory(folder / "folder");
    struct Case
    {
        const char *name;
        std::int32_t isBitmap, is24, isRbw, numColors, findMajor;
    };
    const std::vector<Case> cases = {
        {"signature", 1, 0, 0, -1, KVBMP_NOT_USABLE},
        {"empty", 0, 0, 0, -1, KVBMP_MAP_FAILED},
        {"text", 0, 0, 0, -1, KVBMP_NOT_USABLE},
        {"24", 1, 1, 0, -1, KVBMP_NOT_USABLE},
        {"8", 1, 0, 1, 1, KVBMP_DONE},
        {"missing", 0, 0, 0, -1, KVBMP_OPEN_FAILED},
        {"folder", 0, 0, 0, -1, KVBMP_OPEN_FAILED},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = (folder / c.name).string();
        EXPECT_EQ(IsBitmap(path.c_str()), c.isBitmap);
        EXPECT_EQ(Is24BitsPerPixel(path.c_str()), c.is24);
        EXPECT_EQ(IsRBWBitmap(path.c_str()), c.isRbw);
        EXPECT_EQ(NumColors(path.c_str(), 0, 0), c.numColors);
        EXPECT_EQ(findMajor(path, 1).result, c.findMajor);
    }
    // A null path gives the plain failure answers.
    EXPECT_EQ(IsBitmap(nullptr), 0);
    EXPECT_EQ(NumColors(nullptr, 0, 0), -1);
}

TEST(Queries, AReadOnlyOrLockedFileIsNotOpened)
{
    TempFolder folder;
    const std::string picture = BmpBuilder(2, 2, 8).palette({kBmpWhite}).bytes();
    writeFile(folder / "readonly.bmp", picture);
    // Only the owner may read, so any query that opens the file for writing is turned away.
    std::filesystem::permissions(folder / "readonly.bmp", std::filesystem::perms::owner_read);
    writeFile(folder / "locked.bmp", picture);
    // flock locks belong to the open file description, so the library's own open conflicts with
    // this one even inside the same process.
    const int holder = open((folder / "locked.bmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);

    for (const char *name : {"readonly.bmp", "locked.bmp"}) {
        SCOPED_TRACE(name);
        const auto path = (folder / name).string();
        if (std::string(name) == "locked.bmp") {
            // The exclusive lock is taken only for the second file and stays held until the shared
            // lock replaces it.
            ASSERT_EQ(flock(holder, LOCK_EX), 0);
        }
        EXPECT_EQ(IsBitmap(path.c_str()), 0);
        EXPECT_EQ(Is24BitsPerPixel(path.c_str()), 0);
        EXPECT_EQ(IsRBWBitmap(path.c_str()), 0);
        EXPECT_EQ(NumColors(path.c_str(), 0, 0), -1);
        EXPECT_EQ(findMajor(path, 1).result, KVBMP_OPEN_FAILED);
        // A refused open must not touch the bytes.
        EXPECT_EQ(readFile(path), picture);
    }
    // NumColors lets other readers in, and only NumColors does.
    ASSERT_EQ(flock(holder, LOCK_SH), 0);
    const auto locked = (folder / "locked.bmp").string();
    EXPECT_EQ(NumColors(locked.c_str(), 0, 0), 1);
    EXPECT_EQ(IsBitmap(locked.c_str()), 0);
    close(holder);
    EXPECT_EQ(IsBitmap(locked.c_str()), 1);
}

TEST(Queries, MalformedFilesGiveTheirAnswersAndStayUnchanged)
{
    TempFolder folder;
    const std::string good = BmpBuilder(5, 3, 8).palette({kBmpWhite, kBmpRed}).index(4, 2, 1).bytes();
    // Each case starts from a fresh copy of the good picture, so only one field is wrong at a
    // time.
    auto patched = [&](std::size_t offset, std::uint32_t value) {
        std::string bytes = good;
        patch32(bytes, offset, value);
        return bytes;
    };
    struct Case
    {
        const char *name;
        std::string bytes;
    };
    std::string bits16 = good;
    // Offset 28 is the 16-bit bits-per-pixel field, so it takes patch16 rather than patch32.
    patch16(bits16, 28, 16);
    // Offsets 18, 22, 10, 14 and 30 are the width, height, pixel-data offset, information-header
    // size and compression fields of a standard BMP header.
    const std::vector<Case> cases = {
        {"truncated header", good.substr(0, 40)},
        {"truncated pixels", good.substr(0, good.size() - 1)},
        {"huge width", patched(18, 0xFFFFFFFFu)},
        {"huge height", patched(22, 0x10000000u)},
        {"negative height", patched(22, static_cast<std::uint32_t>(-3))},
        {"pixel offset past the end", patched(10, 0xFFFFFF00u)},
        {"pixel offset inside the palette", patched(10, 60)},
        {"short palette", BmpBuilder(5, 3, 8).shortPalette(2).bytes()},
        {"information header of 108 bytes", patched(14, 108)},
        {"compressed", patched(30, 1)},
        {"16 bits per pixel", bits16},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = folder / "bad.bmp";
        writeFile(path, c.bytes);
        // IsBitmap still answers 1 for each of these files. The other queries refuse, and the
        // check that the bytes stay the same shows that IsRBWBitmap leaves the colour-count fields
        // alone here, unlike with a usable file.
        EXPECT_EQ(IsBitmap(path.c_str()), 1);
        EXPECT_EQ(Is24BitsPerPixel(path.c_str()), 0);
        EXPECT_EQ(IsRBWBitmap(path.c_str()), 0);
        EXPECT_EQ(NumColors(path.c_str(), 1, 1), -1);
        EXPECT_EQ(findMajor(path, 1).result, KVBMP_NOT_USABLE);
        EXPECT_EQ(readFile(path), c.bytes);
    }
}
