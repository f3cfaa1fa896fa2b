// Files a careless or hostile caller hands the library, through its C
// interface: named pipes where a file is read, read-only files where one is
// written (these tests run as root too, where the kernel itself would let the
// write through), and files too large to hold where only the headers matter.
#include "KvBmp.h"
#include "bmp_builder.h"
#include "named_pipe.h"
#include "shown_boxes.h"

#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <sys/stat.h>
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
