// The checked bitmap view, pixel packing and the file layer under the exports.
#include "batch_chunks.h"
#include "bitmap_file.h"
#include "bitmap_view.h"
#include "bmp_builder.h"
#include "file_access.h"
#include "message_box.h"
#include "write_back_seams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace kvbmp;
using namespace zel::test;

namespace {

// parse works on a writable byte vector, and setPixel changes those same bytes, so the builder's
// string is copied into one.
std::vector<std::uint8_t> toVector(const std::string &bytes)
{
    return {bytes.begin(), bytes.end()};
}

// A 16-colour palette whose entries are told apart by their blue byte.
BmpBuilder numberedPicture(std::uint32_t width, std::uint32_t height, unsigned bits)
{
    BmpBuilder picture(width, height, bits);
    // The palette size for each depth: 2 entries for 1 bit, 16 for 4, 256 for 8 and none for 24.
    // Entry i has blue i, and its mark alternates between 0 and 1.
    const unsigned entries = bits == 24 ? 0 : (bits == 8 ? 256 : 1u << bits);
    for (unsigned i = 0; i < entries; ++i)
        picture.entry(i, {static_cast<std::uint8_t>(i), 7, 9}, static_cast<std::uint8_t>(i % 2));
    for (std::uint32_t row = 0; row < height; ++row)
        for (std::uint32_t x = 0; x < width; ++x) {
            // At 24 bits, a pixel's blue is its x, its green is its row and its red is 200.
            // Otherwise the index is (3x + 5·row) mod entries; for example x 2, row 1 at 4 bits
            // gives index 11.
            if (bits == 24)
                picture.colour(x, row, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(row), 200});
            else
                picture.index(x, row, (x * 3 + row * 5) % entries);
        }
    return picture;
}

} // namespace

TEST(BitmapView, ReadsEveryPixelAndEntryOfEachDepth)
{
    // Widths 1, 7, 9 and 33 give rows that end part way into a byte at 1 and 4 bits and rows that
    // need padding to a multiple of 4 bytes. The stride check covers that padding.
    for (unsigned bits : {1u, 4u, 8u, 24u}) {
        for (std::uint32_t width : {1u, 7u, 9u, 33u}) {
            SCOPED_TRACE("bits " + std::to_string(bits) + ", width " + std::to_string(width));
            const BmpBuilder picture = numberedPicture(width, 3, bits);
            auto bytes = toVector(picture.bytes());
            BitmapView view;
            ASSERT_EQ(BitmapView::parse(bytes, BitmapKind::Any, view), KVBMP_DONE);
            EXPECT_EQ(view.width(), width);
            EXPECT_EQ(view.height(), 3u);
            EXPECT_EQ(view.stride() % 4, 0u);
            EXPECT_EQ(view.paletteSize(), bits == 24 ? 0u : 1u << bits);
            for (std::uint32_t row = 0; row < 3; ++row)
                for (std::uint32_t x = 0; x < width; ++x) {
                    const Bgr want = picture.colourAt(x, row);
                    const Colour got = view.colourAt(x, row);
                    // Colour holds its fields in the order blue, green, red, so the builder's Bgr
                    // is copied field by field.
                    ASSERT_EQ(got, (Colour{want.blue, want.green, want.red}))
                        << "pixel " << x << ", row " << row;
                }
            for (unsigned i = 0; i < view.paletteSize(); ++i)
                ASSERT_EQ(view.paletteEntry(i).mark, i % 2);
        }
    }
}

TEST(BitmapView, WritingAPixelLeavesItsNeighboursAndThePaddingAlone)
{
    for (unsigned bits : {1u, 4u, 8u, 24u}) {
        SCOPED_TRACE("bits " + std::to_string(bits));
        const BmpBuilder picture = numberedPicture(5, 2, bits);
        auto bytes = toVector(picture.bytes());
        BitmapView view;
        ASSERT_EQ(BitmapView::parse(bytes, BitmapKind::Any, view), KVBMP_DONE);
        // A palette pixel gets the complement of its index within the depth (at 4 bits, 11 becomes
        // 4), so every bit of the pixel changes. A 24-bit pixel gets a colour word whose bytes
        // land as blue 0x56, green 0x34 and red 0x12.
        const std::uint32_t value = bits == 24 ? 0x123456u : (1u << bits) - 1 - view.pixel(2, 1);
        view.setPixel(2, 1, value);
        EXPECT_EQ(view.pixel(2, 1), value);
        BmpBuilder expected = numberedPicture(5, 2, bits);
        if (bits == 24)
            expected.colour(2, 1, {0x56, 0x34, 0x12});
        else
            expected.index(2, 1, value);
        // The whole file is compared with a freshly built picture, so any stray bit in a
        // neighbouring pixel or in the row padding fails the test.
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected.bytes());
    }
}

TEST(BitmapView, FollowsThePixelOffsetAndCountsRowsFromTheBottom)
{
    BmpBuilder picture(2, 2, 8);
    // The gap puts 6 bytes between the 1024-byte palette and the pixels, and row 0 must be the
    // first row stored at that offset.
    picture.entry(1, kBmpRed).index(0, 0, 1).gap(6);
    auto bytes = toVector(picture.bytes());
    BitmapView view;
    ASSERT_EQ(BitmapView::parse(bytes, BitmapKind::Palette, view), KVBMP_DONE);
    EXPECT_EQ(view.pixelOffset(), 54u + 1024u + 6u);
    EXPECT_EQ(view.row(0), bytes.data() + 54 + 1024 + 6);
    EXPECT_EQ(view.colourAt(0, 0), kRed);
    EXPECT_EQ(view.colourAt(0, 1), kBlack);
}

TEST(BitmapView, ColourWordsPutBlueHighAndIgnoreTheLowByte)
{
    // In a colour word, blue is the top byte, then green, then red, and the low byte is ignored.
    // So 0x0000FF00 is pure red, and any low byte with all three colour bytes set gives white.
    EXPECT_EQ(colourFromWord(0xFFFFFF7Fu), kWhite);
    EXPECT_EQ(colourFromWord(0x0000FF00u), kRed);
    EXPECT_EQ(colourFromWord(0xFF000012u), kBlue);
    EXPECT_EQ(wordFromColour({0x11, 0x22, 0x33}), 0x11223300u);
}

TEST(BitmapView, RefusesEveryMalformedHeader)
{
    const std::string good = BmpBuilder(3, 2, 8).bytes();
    const std::string good24 = BmpBuilder(3, 2, 24).bytes();
    struct Case
    {
        const char *name;
        std::string bytes;
        BitmapKind kind;
    };
    // The patch offsets are the standard header fields: 10 is the pixel offset, 14 the information
    // header size, 18 the width, 22 the height, 28 the bit count and 30 the compression.
    auto patched = [](std::string bytes, std::size_t offset, std::uint32_t value) {
        patch32(bytes, offset, value);
        return bytes;
    };
    auto patched16 = [](std::string bytes, std::size_t offset, std::uint16_t value) {
        patch16(bytes, offset, value);
        return bytes;
    };
    std::string shortPalette = BmpBuilder(3, 2, 8).shortPalette(3).bytes();
    // Heights are signed, so 0xFFFFFFFE reads as -2, a top-down picture, which is refused. The
    // 0x7FFFFFFF sizes ask for far more pixel data than the file holds. An offset of 54 + 1020
    // points 4 bytes before the end of the palette.
    const std::vector<Case> cases = {
        {"empty", "", BitmapKind::Any},
        {"signature only", "BM", BitmapKind::Any},
        {"53 bytes", good.substr(0, 53), BitmapKind::Any},
        {"wrong signature", "BN" + good.substr(2), BitmapKind::Any},
        {"information header of 124 bytes", patched(good, 14, 124), BitmapKind::Any},
        {"information header of 12 bytes", patched(good, 14, 12), BitmapKind::Any},
        {"compressed", patched(good, 30, 1), BitmapKind::Any},
        {"16 bits per pixel", patched16(good, 28, 16), BitmapKind::Any},
        {"32 bits per pixel", patched16(good, 28, 32), BitmapKind::Any},
        {"24 bits asked for a palette", good24, BitmapKind::Palette},
        {"8 bits asked for 24", good, BitmapKind::TrueColour},
        {"width 0", patched(good, 18, 0), BitmapKind::Any},
        {"height 0", patched(good, 22, 0), BitmapKind::Any},
        {"top-down (negative height)", patched(good, 22, 0xFFFFFFFEu), BitmapKind::Any},
        {"width 0xFFFFFFFF", patched(good, 18, 0xFFFFFFFFu), BitmapKind::Any},
        {"width 0x7FFFFFFF", patched(good24, 18, 0x7FFFFFFFu), BitmapKind::Any},
        {"height 0x7FFFFFFF", patched(good24, 22, 0x7FFFFFFFu), BitmapKind::Any},
        {"short palette", shortPalette, BitmapKind::Any},
        {"pixel offset inside the palette", patched(good, 10, 54 + 1020), BitmapKind::Any},
        {"pixel offset past the end", patched(good, 10, 0xFFFFFFF0u), BitmapKind::Any},
        {"pixel data one byte short", good.substr(0, good.size() - 1), BitmapKind::Any},
        {"24-bit pixel data one byte short", good24.substr(0, good24.size() - 1), BitmapKind::Any},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = toVector(c.bytes);
        BitmapView view;
        EXPECT_EQ(BitmapView::parse(bytes, c.kind, view), KVBMP_NOT_USABLE);
        // A refused parse must also leave the view without a picture, which width 0 shows.
        EXPECT_EQ(view.width(), 0u);
    }
    // The unpatched file must pass, so each case above fails because of its own patch alone.
    auto bytes = toVector(good);
    BitmapView view;
    EXPECT_EQ(BitmapView::parse(bytes, BitmapKind::Palette, view), KVBMP_DONE);
}

TEST(FileAccess, OutputNamingTheInputIsRefusedAndTheInputKept)
{
    TempFolder folder;
    const std::string content = BmpBuilder(4, 4, 8).bytes();
    writeFile(folder / "in.bmp", content);
    // A hard link and a symbolic link name the same file as in.bmp, so the output check must go by
    // the file itself and not by the name.
    std::filesystem::create_hard_link(folder / "in.bmp", folder / "hard.bmp");
    std::filesystem::create_symlink(folder / "in.bmp", folder / "soft.bmp");
    File input = File::openExisting((folder / "in.bmp").c_str(), Access::ReadOnly, Sharing::None);
    ASSERT_TRUE(input.isOpen());
    for (const char *name : {"in.bmp", "hard.bmp", "soft.bmp"}) {
        SCOPED_TRACE(name);
        File output = File::createOutput((folder / name).c_str(), &input);
        EXPECT_FALSE(output.isOpen());
        // Each refused output is reported as EINVAL, and the input file keeps its content.
        EXPECT_EQ(output.error(), EINVAL);
        EXPECT_EQ(readFile(folder / "in.bmp"), content);
    }
    File other = File::createOutput((folder / "out.bmp").c_str(), &input);
    EXPECT_TRUE(other.isOpen());
}

TEST(FileAccess, CreatingAnOutputEmptiesAnOldFile)
{
    TempFolder folder;
    writeFile(folder / "out.bin", "old content");
    // Creating an output over an existing file empties it before writing, so only "new" is left.
    File output = File::createOutput((folder / "out.bin").c_str(), nullptr);
    ASSERT_TRUE(output.isOpen());
    EXPECT_EQ(output.write("new", 3), 3u);
    EXPECT_TRUE(output.close());
    EXPECT_EQ(readFile(folder / "out.bin"), "new");
}

TEST(FileAccess, OpeningFailsForMissingReadOnlyLockedAndOddFiles)
{
    TempFolder folder;
    writeFile(folder / "plain", "BM");
    writeFile(folder / "readonly", "BM");
    std::filesystem::permissions(folder / "readonly", std::filesystem::perms::owner_read);
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "folder");

    EXPECT_EQ(File::openExisting((folder / "missing").c_str(), Access::ReadWrite, Sharing::None).error(),
              ENOENT);
    EXPECT_EQ(File::openExisting((folder / "readonly").c_str(), Access::ReadWrite, Sharing::None).error(),
              EACCES);
    EXPECT_TRUE(File::openExisting((folder / "readonly").c_str(), Access::ReadOnly, Sharing::None).isOpen());
    EXPECT_EQ(File::openExisting((folder / "folder").c_str(), Access::ReadOnly, Sharing::None).error(),
              EISDIR);
    // A named pipe is refused with EINVAL and a null path with EFAULT. The other errors are the
    // system's own for a missing file, a file without write permission and a folder.
    EXPECT_EQ(File::openExisting((folder / "fifo").c_str(), Access::ReadOnly, Sharing::None).error(), EINVAL);
    EXPECT_EQ(File::openExisting(nullptr, Access::ReadOnly, Sharing::None).error(), EFAULT);

    File first = File::openExisting((folder / "plain").c_str(), Access::ReadWrite, Sharing::Readers);
    ASSERT_TRUE(first.isOpen());
    // Two read-write opens that both allow readers can share the file. An open that allows no
    // sharing is refused while either is open.
    EXPECT_TRUE(File::openExisting((folder / "plain").c_str(), Access::ReadWrite, Sharing::Readers).isOpen());
    EXPECT_FALSE(File::openExisting((folder / "plain").c_str(), Access::ReadWrite, Sharing::None).isOpen());
    first.close();
    File exclusive = File::openExisting((folder / "plain").c_str(), Access::ReadWrite, Sharing::None);
    ASSERT_TRUE(exclusive.isOpen());
    // While a file is held with no sharing, an open that allows only readers is refused. A
    // read-only open that allows readers and writers still succeeds.
    EXPECT_FALSE(
        File::openExisting((folder / "plain").c_str(), Access::ReadWrite, Sharing::Readers).isOpen());
    EXPECT_TRUE(File::openExisting((folder / "plain").c_str(), Access::ReadOnly, Sharing::ReadersAndWriters)
                    .isOpen());
}

TEST(FileAccess, ViewWritesBackWhatDiffersFromTheFileAndOnlyWhenAskedOnAWritableFile)
{
    TempFolder folder;
    // Four blocks and a bit; the view changes bytes in the first, third and
    // fifth block while a writer that ignores the lock changes the second and
    // fourth. The file is held without sharing, so the view's bytes stand.
    const std::size_t block = kViewBlockBytes;
    std::string content(4 * block + 8, 'a');
    writeFile(folder / "file", content);
    {
        File file = File::openExisting((folder / "file").c_str(), Access::ReadWrite, Sharing::None);
        FileView view;
        ASSERT_TRUE(view.map(file, content.size(), Changes::WrittenBack));
        // The offsets fall in the first, third and fifth (partial) block; 4·block + 7 is near the
        // end of the 8-byte tail.
        for (const std::size_t at : {std::size_t{2}, std::size_t{4}, 2 * block + 1, 4 * block + 7})
            view.bytes()[at] = 'X';
        // These writes go around the view into the second and fourth blocks. They make those
        // blocks differ from the view, which is why the release writes the view's 'a' back over
        // them.
        ASSERT_EQ(pwrite(file.descriptor(), "W", 1, static_cast<off_t>(block + 9)), 1);
        ASSERT_EQ(pwrite(file.descriptor(), "Z", 1, static_cast<off_t>(3 * block + 5)), 1);
        EXPECT_TRUE(view.release());
    }
    for (const std::size_t at : {std::size_t{2}, std::size_t{4}, 2 * block + 1, 4 * block + 7})
        content[at] = 'X';
    // The file ends as the view saw it: the X edits are in and W and Z are gone.
    EXPECT_TRUE(readFile(folder / "file") == content);
    struct Case
    {
        const char *name;
        Access access;
        Changes changes;
    };
    // 'Q' must never reach the file, whether the file was opened only for reading or the view was
    // told to drop its changes.
    for (const Case &c : {Case{"file opened for reading", Access::ReadOnly, Changes::WrittenBack},
                          Case{"changes dropped", Access::ReadWrite, Changes::Dropped}}) {
        SCOPED_TRACE(c.name);
        File file = File::openExisting((folder / "file").c_str(), c.access, Sharing::None);
        FileView view;
        ASSERT_TRUE(view.map(file, content.size(), c.changes));
        view.bytes()[0] = 'Q';
        EXPECT_TRUE(view.release());
        EXPECT_TRUE(readFile(folder / "file") == content);
    }
    writeFile(folder / "empty", "");
    File empty = File::openExisting((folder / "empty").c_str(), Access::ReadWrite, Sharing::None);
    FileView view;
    // An empty file cannot be mapped to 54 bytes, whatever is asked for its changes.
    EXPECT_FALSE(view.map(empty, 54, Changes::WrittenBack));
    EXPECT_FALSE(view.map(empty, 54, Changes::Dropped));
}

namespace {

// Bytes that differ from their neighbours, so a byte written to the wrong
// place shows.
std::string numberedBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    // Byte i is 7i mod 251, so neighbouring bytes differ by 7 and the pattern repeats only every
    // 251 bytes.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 % 251);
    return bytes;
}

struct Edit
{
    std::size_t at;
    char value;
};

// Maps the whole file, makes the edits and releases the view.
bool editAndRelease(const std::string &path, const std::vector<Edit> &edits)
{
    // Maps the file at its full size with write-back. The result is what release returns, so a
    // failed write-back shows as false.
    File file = File::openExisting(path.c_str(), Access::ReadWrite, Sharing::None);
    FileView view;
    if (!view.map(file, static_cast<std::uint64_t>(file.size()), Changes::WrittenBack))
        return false;
    for (const Edit &edit : edits)
        view.bytes()[edit.at] = static_cast<std::uint8_t>(edit.value);
    return view.release();
}

} // namespace

TEST(FileAccess, EveryEditReachesTheFileAndBlocksThatAreTheSameAreNotWritten)
{
    // Two full blocks and a partial one. Each case also names a byte of a block
    // its edits leave as it is: a write there fails, so writing that block
    // would fail the release.
    const std::size_t block = kViewBlockBytes;
    const std::size_t size = 2 * block + 100;
    const std::string content = numberedBytes(size);
    // XOR with 0x5A changes every byte it is applied to, so each edit really differs from the
    // file.
    const auto flipped = [&](std::size_t at) { return static_cast<char>(content[at] ^ 0x5A); };
    struct Case
    {
        const char *name;
        std::vector<Edit> edits;
        std::size_t untouched;
    };
    // The last two cases put the fault inside the edited block itself. The block ends equal to the
    // file, so the release succeeds only if equal blocks are skipped. The three-block case edits
    // every block, so it has no untouched byte to fault.
    const std::vector<Case> cases = {
        {"first byte of a full block", {{block, flipped(block)}}, 0},
        {"last byte of a full block", {{block - 1, flipped(block - 1)}}, 2 * block},
        {"first and last byte of the file", {{0, flipped(0)}, {size - 1, flipped(size - 1)}}, block + 3},
        {"across a block edge",
         {{block - 2, flipped(block - 2)},
          {block - 1, flipped(block - 1)},
          {block, flipped(block)},
          {block + 1, flipped(block + 1)}},
         2 * block + 50},
        {"inside the partial last block", {{2 * block + 50, flipped(2 * block + 50)}}, block},
        {"one byte in each of three blocks",
         {{17, flipped(17)},
          {block + 4000, flipped(block + 4000)},
          {2 * block + 99, flipped(2 * block + 99)}},
         kNoWriteBackFault},
        {"the same value written", {{block + 7, content[block + 7]}}, block + 7},
        {"a change undone", {{block + 8, 'X'}, {block + 8, content[block + 8]}}, block + 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder / "file";
        writeFile(path, content);
        std::string expected = content;
        for (const Edit &edit : c.edits)
            expected[edit.at] = edit.value;
        {
            // The fault is in effect only while the file is edited and released, not while it is
            // read back.
            const WriteBackFault fault(c.untouched);
            EXPECT_TRUE(editAndRelease(path, c.edits));
        }
        EXPECT_TRUE(readFile(path) == expected);
    }
}

TEST(FileAccess, AChangeOfAnyOneByteOfABlockReachesTheFile)
{
    // One full block and a partial one; each byte in turn is changed alone,
    // so the bytes that end as they were are the changes lost.
    TempFolder folder;
    const std::string path = folder / "file";
    const std::string content = numberedBytes(kViewBlockBytes + 3);
    writeFile(path, content);
    // Each pass maps the file afresh from disk, so the file keeps the earlier edits and byte `at`
    // changes alone in its pass.
    for (std::size_t at = 0; at < content.size(); ++at)
        ASSERT_TRUE(editAndRelease(path, {{at, static_cast<char>(content[at] ^ 0xFF)}}));
    const std::string edited = readFile(path);
    ASSERT_EQ(edited.size(), content.size());
    std::vector<std::size_t> lost;
    for (std::size_t at = 0; at < content.size(); ++at)
        if (edited[at] != static_cast<char>(content[at] ^ 0xFF))
            lost.push_back(at);
    EXPECT_TRUE(lost.empty()) << lost.size() << " changes lost, the first at byte " << lost.front();
}

TEST(FileAccess, AWriteBackRunThatFailsFailsTheReleaseWhileTheOtherRunsAreWritten)
{
    // Changes in the first and third of four blocks: two runs.
    const std::size_t block = kViewBlockBytes;
    const std::string content = numberedBytes(4 * block);
    const std::vector<Edit> edits = {{5, 'A'}, {2 * block + 9, 'B'}};
    // Each pass makes one of the two runs fail. The release must report false, and the other run's
    // edit must still reach the file.
    for (const std::size_t failing : {std::size_t{5}, 2 * block + 9}) {
        SCOPED_TRACE(failing == 5 ? "the first run fails" : "the last run fails");
        TempFolder folder;
        const std::string path = folder / "file";
        writeFile(path, content);
        {
            const WriteBackFault fault(failing);
            EXPECT_FALSE(editAndRelease(path, edits));
        }
        std::string expected = content;
        for (const Edit &edit : edits)
            if (edit.at != failing)
                expected[edit.at] = edit.value;
        EXPECT_TRUE(readFile(path) == expected);
    }
}

TEST(FileAccess, AFileCutWhileItIsComparedIsWrittenWholeOrTheReleaseFails)
{
    // Four full blocks and a partial one; edits in the first, fourth and last
    // block. Another writer cuts the file just before the write-back looks at
    // a block (or, at the view's size, at the file's size after the last
    // block). Blocks compared before the cut must not end as holes.
    const std::size_t block = kViewBlockBytes;
    const std::size_t size = 4 * block + 100;
    const std::string content = numberedBytes(size);
    const std::vector<Edit> edits = {{10, 'A'}, {3 * block + 20, 'B'}, {4 * block + 50, 'C'}};
    std::string edited = content;
    for (const Edit &edit : edits)
        edited[edit.at] = edit.value;
    struct Case
    {
        const char *name;
        std::uint64_t lookAt;
        std::uint64_t length;
    };
    // cutFileAt(lookAt, length) cuts the file to `length` bytes just before the write-back looks
    // at offset `lookAt`. In every case the release succeeds and the file ends as the full edited
    // view, with no holes.
    const Case cases[] = {
        {"to nothing after the first block, which differs", block, 0},
        {"to nothing after a block that is the same", 2 * block, 0},
        {"inside a block already compared", 3 * block, block + 100},
        {"inside the block about to be compared", 2 * block, 2 * block + 10},
        {"to nothing after the last block", size, 0},
        {"inside the last block after it was compared", size, 4 * block + 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder / "file";
        writeFile(path, content);
        {
            const ScopedReadBackHook cut(cutFileAt(c.lookAt, c.length));
            EXPECT_TRUE(editAndRelease(path, edits));
        }
        EXPECT_TRUE(readFile(path) == edited);
    }

    // When the whole view cannot be written either, the release says so.
    TempFolder folder;
    const std::string path = folder / "file";
    writeFile(path, content);
    // The cut at the third block is combined with a write fault at byte 5, in the first edit, so
    // writing the whole view fails too.
    const ScopedReadBackHook cut(cutFileAt(2 * block, 0));
    const WriteBackFault fault(5);
    EXPECT_FALSE(editAndRelease(path, edits));
}

TEST(FileAccess, ABlockThatCannotBeReadBackHasTheWholeViewWritten)
{
    // Three full blocks; the edit is in the middle one. A write fault on the
    // first byte, which no edit touches, shows whether the whole view was
    // written from byte 0.
    const std::size_t block = kViewBlockBytes;
    const std::string content = numberedBytes(3 * block);
    const std::vector<Edit> edits = {{block + 30, 'M'}};
    std::string edited = content;
    edited[block + 30] = 'M';
    struct Case
    {
        const char *name;
        std::uint64_t failingLook;
    };
    for (const Case &c : {Case{"the edited block", block}, Case{"a later block", 2 * block},
                          Case{"the file's size", 3 * block}}) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string path = folder / "file";
        writeFile(path, content);
        {
            // failLookAt makes reading back at that offset fail. The release still succeeds by
            // writing the whole view.
            const ScopedReadBackHook failing(failLookAt(c.failingLook));
            EXPECT_TRUE(editAndRelease(path, edits));
        }
        EXPECT_TRUE(readFile(path) == edited);
        // The file is restored before the second half. The fault at byte 0, which no edit touches,
        // makes the release fail only if the whole view was written from byte 0.
        writeFile(path, content);
        const ScopedReadBackHook failing(failLookAt(c.failingLook));
        const WriteBackFault fault(0);
        EXPECT_FALSE(editAndRelease(path, edits)) << "byte 0 was not written";
    }
}

TEST(FileAccess, BitmapFileReportsOpenMapAndCheckFailuresInOrder)
{
    TempFolder folder;
    writeFile(folder / "empty", "");
    writeFile(folder / "text", "hello, world");
    writeFile(folder / "good", BmpBuilder(2, 2, 4).bytes());
    struct Case
    {
        const char *name;
        std::int32_t result;
    };
    // One case for each stage, in order: a missing file fails to open, an empty file fails to map,
    // text fails the bitmap check, and a 4-bit picture passes as a palette picture.
    for (const Case &c : {Case{"missing", KVBMP_OPEN_FAILED}, Case{"empty", KVBMP_MAP_FAILED},
                          Case{"text", KVBMP_NOT_USABLE}, Case{"good", KVBMP_DONE}}) {
        BitmapFile file;
        EXPECT_EQ(file.open((folder / c.name).c_str(), Access::ReadWrite, Sharing::None, BitmapKind::Palette,
                            Changes::Dropped),
                  c.result)
            << c.name;
    }
}

TEST(BatchChunks, CutsAtTheFirstMarkerAndPushesBackAMarkersBeginning)
{
    const std::string marker(kPauseMarker);
    struct Case
    {
        const char *name;
        std::string read;
        bool full;
        Chunk expected;
    };
    // cutChunk gives the bytes to hand out now, the bytes to push back for the next read and
    // whether this chunk is a pause. For example, "ab" plus a marker hands out 2 bytes and pushes
    // back 31, so the marker comes first next time. A full read ending in "otleuQ" can only have
    // started a marker at its last 'Q', so 45 bytes go out and 1 is pushed back. A short read
    // ending in ten marker bytes is the file's end, so all 100 bytes are data.
    const std::vector<Case> cases = {
        {"plain data", "abc", false, {3, 0, false}},
        {"marker first", marker + "xyz", true, {31, 3, true}},
        {"marker later", "ab" + marker, true, {2, 31, false}},
        {"first letter before the marker", "Q" + marker, false, {1, 31, false}},
        {"three letters before the marker", "Que" + marker, false, {3, 31, false}},
        {"full read ending in ten marker bytes",
         std::string(90, 'a') + marker.substr(0, 10),
         true,
         {90, 10, false}},
        {"short read ending in ten marker bytes",
         std::string(90, 'a') + marker.substr(0, 10),
         false,
         {100, 0, false}},
        {"full read ending in the last letter only", std::string(40, 'a') + "Q", true, {40, 1, false}},
        {"full read ending in thirty marker bytes", "a" + marker.substr(0, 30), true, {1, 30, false}},
        {"marker's end is not its beginning", std::string(40, 'a') + "otleuQ", true, {45, 1, false}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Chunk chunk =
            cutChunk(reinterpret_cast<const std::uint8_t *>(c.read.data()), c.read.size(), c.full);
        EXPECT_EQ(chunk.length, c.expected.length);
        EXPECT_EQ(chunk.pushBack, c.expected.pushBack);
        EXPECT_EQ(chunk.pause, c.expected.pause);
    }
}

TEST(MessageBox, WithoutAHostHookGoesToStandardError)
{
    ::testing::internal::CaptureStderr();
    // In this program, a box goes to standard error as the title, a colon and a space, then the
    // text and a newline.
    showMessage("Error #2", "BatchMode Open for Read");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "BatchMode Open for Read: Error #2\n");
}
