// Files a careless or hostile caller hands the library, through its C
// interface: named pipes where a file is read, read-only files where one is
// written (these tests run as root too, where the kernel itself would let the
// write through), and files too large to hold where only the headers matter.
#include "KvBmp.h"
#include "bmp_builder.h"
#include "named_pipe.h"
#include "shown_boxes.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace zel::test;

namespace {

// Exactly one box was shown: this title, and an error number as its text.
bool oneErrorBox(const std::string &title)
{
    return boxes().size() == 1 && boxes()[0].title == title &&
           std::regex_match(boxes()[0].text, std::regex("Error #[0-9]+"));
}

struct InputCase
{
    const char *name;
    std::function<std::int32_t(const char *input, const char *output)> call;
    std::int32_t refused; // the answer for an input that cannot be opened
};

// Every export that opens a file by its path, with that path as its input.
std::vector<InputCase> everyInput()
{
    const std::uint32_t white = colourWord(kBmpWhite);
    std::int32_t percent = 0;
    std::uint32_t colour = 0;
    return {
        {"IsBitmap", [](const char *in, const char *) { return IsBitmap(in); }, 0},
        {"Is24BitsPerPixel", [](const char *in, const char *) { return Is24BitsPerPixel(in); }, 0},
        {"IsRBWBitmap", [](const char *in, const char *) { return IsRBWBitmap(in); }, 0},
        {"NumColors", [](const char *in, const char *) { return NumColors(in, 0, 0); }, -1},
        {"FindMajorColor",
         [=](const char *in, const char *) mutable { return FindMajorColor(in, 1, 0, 0, &colour, &percent); },
         KVBMP_OPEN_FAILED},
        {"CleanBMP", [](const char *in, const char *) { return CleanBMP(in); }, KVBMP_OPEN_FAILED},
        {"ColorSwap", [=](const char *in, const char *) { return ColorSwap(in, white, 0); },
         KVBMP_OPEN_FAILED},
        {"DitheredColorSwap",
         [=](const char *in, const char *) { return DitheredColorSwap(in, white, 1, 0); }, KVBMP_OPEN_FAILED},
        {"Flash", [=](const char *in, const char *) { return Flash(in, white); }, KVBMP_OPEN_FAILED},
        {"MergeBandW", [](const char *in, const char *) { return MergeBandW(in); }, KVBMP_OPEN_FAILED},
        {"MergeColors", [=](const char *in, const char *) { return MergeColors(in, white, 100); },
         KVBMP_OPEN_FAILED},
        {"MergePixels", [=](const char *in, const char *) { return MergePixels(in, white); },
         KVBMP_OPEN_FAILED},
        {"Convert24to8Bits", [](const char *in, const char *out) { return Convert24to8Bits(in, out); },
         KVBMP_OPEN_FAILED},
        {"MakeMMBitmap", [](const char *in, const char *out) { return MakeMMBitmap(in, out, 1, 1, 1, 1); },
         KVBMP_OPEN_FAILED},
        {"RotateBitmap", [](const char *in, const char *out) { return RotateBitmap(in, out, 1); },
         KVBMP_OPEN_FAILED},
        {"StretchBitmap", [](const char *in, const char *out) { return StretchBitmap(4, out, in); },
         KVBMP_OPEN_FAILED},
        {"SaveBMP", [](const char *in, const char *out) { return SaveBMP(in, out); }, KVBMP_OPEN_FAILED},
        {"SaveBMPAsGfx", [](const char *in, const char *out) { return SaveBMPAsGfx(in, out, 1); },
         KVBMP_OPEN_FAILED},
        {"SaveBMPAsLogo", [](const char *in, const char *out) { return SaveBMPAsLogo(in, out, 1); },
         KVBMP_OPEN_FAILED},
        {"BatchOpenForRead", [](const char *in, const char *) { return BatchOpenForRead(in); }, -1},
    };
}

} // namespace

TEST(HostileFiles, ANamedPipeIsRefusedAtOnceByEveryExportThatReadsAFile)
{
    for (const bool withWriter : {false, true}) {
        for (const InputCase &c : everyInput()) {
            SCOPED_TRACE(std::string(c.name) + (withWriter ? ", a writer holds the pipe" : ", an idle pipe"));
            TempFolder folder;
            const std::string input = folder / "pipe";
            const std::string output = folder / "out";
            NamedPipe pipe(input, withWriter);
            boxes().clear();

            const std::int32_t answer = answerWithinASecond(
                [&] { return c.call(input.c_str(), output.c_str()); }, [&] { pipe.unblock(); });

            EXPECT_EQ(answer, c.refused);
            EXPECT_FALSE(std::filesystem::exists(output)) << "no output for an input that was refused";
            if (std::string(c.name) == "BatchOpenForRead") {
                EXPECT_TRUE(oneErrorBox("BatchMode Open for Read"));
            } else {
                EXPECT_TRUE(boxes().empty());
            }
            if (answer >= 0 && std::string(c.name) == "BatchOpenForRead")
                BatchClose(answer);
        }
    }
}

TEST(HostileFiles, AReadOnlyOutputIsNeitherReplacedNorEmptiedByAnyWriter)
{
    TempFolder folder;
    const std::string palette = folder / "palette.bmp";
    writeFile(palette, BmpBuilder(9, 5, 8).palette({kBmpWhite, kBmpBlack}).index(3, 2, 1).bytes());
    const std::string trueColour = folder / "true.bmp";
    writeFile(trueColour, BmpBuilder(6, 4, 24).bytes());
    struct Case
    {
        const char *name;
        std::function<std::int32_t(const char *output)> call;
        std::int32_t notCreated;
    };
    const std::vector<Case> cases = {
        {"SaveBMP", [&](const char *out) { return SaveBMP(palette.c_str(), out); }, KVBMP_OPEN_FAILED},
        {"RotateBitmap", [&](const char *out) { return RotateBitmap(palette.c_str(), out, 2); },
         KVBMP_OPEN_FAILED},
        {"StretchBitmap", [&](const char *out) { return StretchBitmap(18, out, palette.c_str()); },
         KVBMP_CREATE_FAILED},
        {"SaveBMPAsGfx", [&](const char *out) { return SaveBMPAsGfx(palette.c_str(), out, 0); },
         KVBMP_OPEN_FAILED},
        {"SaveBMPAsLogo", [&](const char *out) { return SaveBMPAsLogo(palette.c_str(), out, 0); },
         KVBMP_OPEN_FAILED},
        {"Convert24to8Bits", [&](const char *out) { return Convert24to8Bits(trueColour.c_str(), out); },
         KVBMP_CREATE_FAILED},
        {"MakeMMBitmap", [&](const char *out) { return MakeMMBitmap(trueColour.c_str(), out, 0, 0, 0, 0); },
         KVBMP_CREATE_FAILED},
        {"BatchOpenForWrite", [](const char *out) { return BatchOpenForWrite(out); }, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path output = folder / (std::string(c.name) + ".out");
        writeFile(output, "an earlier result, kept read-only");
        ASSERT_EQ(chmod(output.c_str(), 0444), 0);
        boxes().clear();

        EXPECT_EQ(c.call(output.c_str()), c.notCreated);

        EXPECT_TRUE(readFile(output) == "an earlier result, kept read-only") << "the output changed";
        EXPECT_EQ(std::filesystem::status(output).permissions(), std::filesystem::perms::owner_read |
                                                                     std::filesystem::perms::group_read |
                                                                     std::filesystem::perms::others_read);
        if (std::string(c.name) == "BatchOpenForWrite") {
            EXPECT_TRUE(oneErrorBox("BatchMode Open for Write"));
        }
    }
    // The same writers still replace a writable file, and write a new one
    // even where the umask makes it read-only from birth.
    const auto expectWritten = [](const Case &c, const std::filesystem::path &output) {
        const std::int32_t answer = c.call(output.c_str());
        if (std::string(c.name) == "BatchOpenForWrite") {
            ASSERT_GE(answer, 0);
            EXPECT_EQ(BatchWrite(answer, "batch", 5), 1);
            EXPECT_EQ(BatchClose(answer), 1);
        } else {
            EXPECT_EQ(answer, KVBMP_DONE);
        }
        EXPECT_NE(readFile(output), "an earlier result");
        EXPECT_FALSE(readFile(output).empty());
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", writable");
        const std::filesystem::path output = folder / (std::string(c.name) + ".old");
        writeFile(output, "an earlier result");
        expectWritten(c, output);
    }
    const mode_t umaskBefore = umask(0222);
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", new under umask 0222");
        expectWritten(c, folder / (std::string(c.name) + ".new"));
    }
    umask(umaskBefore);
}

TEST(HostileFiles, HeaderQueriesAnswerFromTheHeadersOfAFileFarLargerThanMemory)
{
    // 24-bit pictures 2^20 pixels wide (3 MiB a row) in files of 2 TiB,
    // sparse, so the disk holds only the headers: 2^19 rows fit the file,
    // 2^20 rows do not.
    struct Case
    {
        std::uint32_t height;
        std::int32_t is24;
    };
    for (const Case &c : {Case{1u << 19, 1}, Case{1u << 20, 0}}) {
        SCOPED_TRACE(c.height);
        TempFolder folder;
        std::string headers = BmpBuilder(1, 1, 24).bytes().substr(0, 54);
        patch32(headers, 18, 1u << 20);
        patch32(headers, 22, c.height);
        const std::string path = folder / "huge.bmp";
        writeFile(path, headers);
        ASSERT_EQ(truncate(path.c_str(), off_t{2} << 40), 0);

        EXPECT_EQ(IsBitmap(path.c_str()), 1);
        EXPECT_EQ(Is24BitsPerPixel(path.c_str()), c.is24);
    }
}

namespace {

// A file of `size` bytes, sparse, that begins with `start`.
void writeSparseFile(const std::string &path, const std::string &start, off_t size)
{
    writeFile(path, start);
    ASSERT_EQ(truncate(path.c_str(), size), 0);
}

// The headers and palette of a picture of the given size and depth.
std::string headersOf(std::uint32_t width, std::uint32_t height, unsigned bits)
{
    std::string headers = BmpBuilder(1, 1, bits).bytes();
    headers.resize(read32(headers, 10));
    patch32(headers, 18, width);
    patch32(headers, 22, height);
    return headers;
}

bool takesTrueColour(const std::string &name)
{
    return name == "Convert24to8Bits" || name == "MakeMMBitmap";
}

// Makes the call in a child process allowed 1.5 GiB of address space beyond
// what it holds when the call begins (a measure that works in sanitizer
// builds too, which reserve far more up front) and returns its answer.
std::int32_t answerUnderAnAddressSpaceLimit(const std::function<std::int32_t()> &call)
{
    int answer[2];
    if (pipe(answer) != 0)
        return 3000;
    const pid_t child = fork();
    if (child == 0) {
        std::ifstream statm("/proc/self/statm");
        rlim_t pages = 0;
        statm >> pages;
        const rlim_t limit = pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{3} << 29);
        const rlimit addressSpace{limit, limit};
        std::int32_t result = 1000;
        if (setrlimit(RLIMIT_AS, &addressSpace) == 0)
            result = call();
        _exit(write(answer[1], &result, sizeof result) == sizeof result ? 0 : 1);
    }
    close(answer[1]);
    std::int32_t result = 2000; // the child ended without an answer
    if (child < 0 || ::read(answer[0], &result, sizeof result) != sizeof result)
        result = 2000;
    close(answer[0]);
    int status = 0;
    if (child > 0)
        waitpid(child, &status, 0);
    return result;
}

} // namespace

TEST(HostileFiles, AFileOfTheWrongKindFarLargerThanMemoryIsRefusedByItsHeaders)
{
    // 2 TiB, sparse: reading it whole is out of the question, so only an
    // export that looks at the headers first gives its "not usable" answer.
    TempFolder folder;
    const off_t size = off_t{2} << 40;
    const std::string zeros = folder / "zeros";
    writeSparseFile(zeros, "", size);
    const std::string trueColour = folder / "24";
    writeSparseFile(trueColour, headersOf(1u << 20, 1u << 19, 24), size);
    const std::string palette = folder / "8";
    writeSparseFile(palette, headersOf(1u << 20, 1u << 20, 8), size);

    for (const InputCase &c : everyInput()) {
        const std::string name = c.name;
        if (name == "IsBitmap" || name == "Is24BitsPerPixel" || name == "SaveBMP" ||
            name == "BatchOpenForRead")
            continue; // no kind to be wrong
        // The answer for a file it cannot use: that for one it cannot open, 12 for 10.
        const std::int32_t notUsable = c.refused == KVBMP_OPEN_FAILED ? KVBMP_NOT_USABLE : c.refused;
        for (const std::string &input : {zeros, takesTrueColour(name) ? palette : trueColour}) {
            SCOPED_TRACE(name + " on " + input);
            const std::string output = folder / "out";
            EXPECT_EQ(c.call(input.c_str(), output.c_str()), notUsable);
            EXPECT_FALSE(std::filesystem::exists(output));
        }
    }
}

TEST(HostileFiles, UnderAnAddressSpaceLimitHugeFilesGetTheirAnswers)
{
    // Sparse files; each call runs in a child process under an address-space
    // limit. A file of the wrong kind is refused by its headers, however large (a
    // query answers the same when it runs out of memory); an edit holds one
    // copy of its file.
    TempFolder folder;
    const std::string zeros = folder / "zeros";
    writeSparseFile(zeros, "", off_t{2} << 30);
    const std::string palette = folder / "8";
    const std::string paletteHeaders = headersOf(32768, 32768, 8);
    writeSparseFile(palette, paletteHeaders,
                    static_cast<off_t>(paletteHeaders.size() + (std::size_t{1} << 30)));
    struct Case
    {
        const char *what;
        std::function<std::int32_t()> call;
        std::int32_t answer;
    };
    const std::vector<Case> cases = {
        {"ColorSwap on 2 GiB of zeros", [&] { return ColorSwap(zeros.c_str(), colourWord(kBmpWhite), 0); },
         KVBMP_NOT_USABLE},
        {"ColorSwap on a 1 GiB 8-bit picture",
         [&] { return ColorSwap(palette.c_str(), colourWord(kBmpBlack), colourWord(kBmpRed)); }, KVBMP_DONE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(answerUnderAnAddressSpaceLimit(c.call), c.answer);
    }
    // The edit reached the file: palette entry 0, black, is now red and marked.
    std::ifstream edited(palette, std::ios::binary);
    std::string entry(4, '\0');
    edited.seekg(54);
    edited.read(entry.data(), 4);
    EXPECT_EQ(entry, std::string("\0\0\xFF\x01", 4));
}

TEST(HostileFiles, APictureFollowedByAHugeTailIsAnsweredAsThePictureAloneAndKeepsItsTail)
{
    // The same 4 x 4 pictures alone and followed by 2 GiB (sparse) that begin
    // and end with marks. Every export answers, writes and edits as for the
    // picture alone, under an address-space limit the tail would burst, and
    // an in-place edit leaves the tail as it was.
    TempFolder folder;
    BmpBuilder palette(4, 4, 8);
    palette.palette({kBmpWhite, kBmpBlack, kBmpRed, kBmpWhite, Bgr{128, 128, 128}});
    for (std::uint32_t i = 0; i < 16; ++i)
        palette.index(i % 4, i / 4, i * 5 % 4);
    BmpBuilder trueColour(4, 4, 24);
    for (std::uint32_t i = 0; i < 16; ++i)
        trueColour.colour(i % 4, i / 4,
                          i % 3 == 0 ? kBmpWhite : Bgr{static_cast<std::uint8_t>(i * 16), 40, 200});
    const std::string tailStart = "the tail starts here";
    const std::string tailEnd = "the tail ends here";
    const off_t tailSize = off_t{2} << 30;

    for (const InputCase &c : everyInput()) {
        const std::string name = c.name;
        if (name == "SaveBMP" || name == "BatchOpenForRead")
            continue; // they take the file whole, or as it is
        SCOPED_TRACE(name);
        const std::string picture =
            takesTrueColour(name) || name == "Is24BitsPerPixel" ? trueColour.bytes() : palette.bytes();
        const std::string alone = folder / (name + ".bmp");
        const std::string tailed = folder / (name + ".tailed.bmp");
        writeFile(alone, picture);
        writeSparseFile(tailed, picture + tailStart, static_cast<off_t>(picture.size()) + tailSize);
        {
            std::fstream end(tailed, std::ios::in | std::ios::out | std::ios::binary);
            end.seekp(static_cast<off_t>(picture.size()) + tailSize - static_cast<off_t>(tailEnd.size()));
            end.write(tailEnd.data(), static_cast<std::streamsize>(tailEnd.size()));
        }
        const std::string aloneOutput = folder / (name + ".out");
        const std::string tailedOutput = folder / (name + ".tailed.out");

        const std::int32_t expected = c.call(alone.c_str(), aloneOutput.c_str());
        const std::int32_t answer =
            answerUnderAnAddressSpaceLimit([&] { return c.call(tailed.c_str(), tailedOutput.c_str()); });

        EXPECT_TRUE(expected != c.refused && expected != KVBMP_MAP_FAILED && expected != KVBMP_NOT_USABLE)
            << "the picture alone is usable: " << expected;
        EXPECT_EQ(answer, expected);
        EXPECT_EQ(std::filesystem::exists(tailedOutput), std::filesystem::exists(aloneOutput));
        if (std::filesystem::exists(aloneOutput)) {
            EXPECT_TRUE(readFile(tailedOutput) == readFile(aloneOutput)) << "the outputs differ";
        }
        EXPECT_EQ(std::filesystem::file_size(tailed), picture.size() + static_cast<std::uint64_t>(tailSize));
        std::ifstream edited(tailed, std::ios::binary);
        std::string start(picture.size() + tailStart.size(), '\0');
        edited.read(start.data(), static_cast<std::streamsize>(start.size()));
        EXPECT_TRUE(start == readFile(alone) + tailStart)
            << "the picture is edited as when alone, the tail kept";
        std::string end(tailEnd.size(), '\0');
        edited.seekg(-static_cast<off_t>(tailEnd.size()), std::ios::end);
        edited.read(end.data(), static_cast<std::streamsize>(end.size()));
        EXPECT_EQ(end, tailEnd);
        std::filesystem::remove(tailed);
    }
}
