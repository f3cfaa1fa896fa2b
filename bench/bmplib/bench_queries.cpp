// Times library calls on a file of about 1 KB and on one of 1 GB (sparse:
// the disk holds only its headers), with the peak memory of the process that
// makes them (the 1 KB and 1 GB files take turns three times where the
// times are compared, and the fastest median of each counts):
// - the header queries IsBitmap and Is24BitsPerPixel;
// - ColorSwap, NumColors, IsRBWBitmap, RotateBitmap and SaveBMPAsGfx on a
//   file that is not of the kind they take (zeros for ColorSwap, a 24-bit
//   picture for the others), which the headers refuse;
// - NumColors and ColorSwap on an 8-bit picture, which read every pixel and
//   must hold one copy of the file;
// - every export that takes a bitmap (SaveBMP aside: it copies the whole
//   file) on a 4 x 4 picture alone and on the same picture followed by a
//   1 GiB tail, which is never read;
// - StretchBitmap of a 1-bit picture to an output of 64 MiB.
// The goals: the calls the headers answer, and the calls on a picture with a
// tail, take the same time on both files within 2x (and a few microseconds of
// noise) with a peak under 50 MB, and the stretch peaks under twice its
// output's size.
//
// Usage: bench_queries [calls]
#include "bmp_builder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace zel::test;

namespace {

constexpr double kPeakGoalMegabytes = 50;
constexpr double kLargeMegabytes = 1073.7; // the large files, 1 GiB

// A file of the given size that begins with `start` and holds nothing after it.
void writeSparseFile(const std::string &path, const std::string &start, std::uint64_t size)
{
    writeFile(path, start);
    if (truncate(path.c_str(), static_cast<off_t>(size)) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

// A bitmap of the given size whose pixels are all index 0 (or black), written
// as its headers and palette followed by a hole up to its full size; returns
// the file's size.
std::uint64_t writeSparseBitmap(const std::string &path, std::uint32_t width, std::uint32_t height,
                                unsigned bits)
{
    std::string headers = BmpBuilder(1, 1, bits).bytes();
    const std::uint32_t pixelOffset = read32(headers, 10);
    headers.resize(pixelOffset);
    const std::uint64_t imageSize = (std::uint64_t{width} * bits + 31) / 32 * 4 * height;
    patch32(headers, 2, static_cast<std::uint32_t>(pixelOffset + imageSize));
    patch32(headers, 18, width);
    patch32(headers, 22, height);
    patch32(headers, 34, static_cast<std::uint32_t>(imageSize));
    writeSparseFile(path, headers, pixelOffset + imageSize);
    return pixelOffset + imageSize;
}

struct Figures
{
    double microseconds = -1; // median of one call
    double peakMegabytes = -1;
};

// Runs the query program, which checks each answer.
Figures askInAProcess(const std::string &function, const std::string &path, int answer, int calls,
                      const std::string &newWidth = "")
{
    const std::string command = std::string("'") + QUERY_PROGRAM + "' " + function + " '" + path + "' " +
                                std::to_string(answer) + " " + std::to_string(calls) + " " + newWidth;
    FILE *output = popen(command.c_str(), "r");
    if (output == nullptr)
        return {};
    Figures figures;
    if (std::fscanf(output, "%lf %lf", &figures.microseconds, &figures.peakMegabytes) != 2)
        figures = {};
    return pclose(output) == 0 ? figures : Figures{};
}

// The faster of two runs, with the higher of their peaks.
Figures faster(const Figures &one, const Figures &other)
{
    return {std::min(one.microseconds, other.microseconds), std::max(one.peakMegabytes, other.peakMegabytes)};
}

std::string describe(const Figures &figures)
{
    char text[80];
    if (figures.microseconds < 10000)
        std::snprintf(text, sizeof text, "%8.1f us, peak %7.1f MB", figures.microseconds,
                      figures.peakMegabytes);
    else
        std::snprintf(text, sizeof text, "%8.1f ms, peak %7.1f MB", figures.microseconds / 1000,
                      figures.peakMegabytes);
    return text;
}

enum class Goal {
    SameTime, // the same time on both files within 2x and noise, a small peak
    OneCopy,  // every pixel read: at most one copy of the file in memory
};

struct Race
{
    const char *function;
    const char *kind; // of the two files
    std::string small;
    std::string large;
    int answer;
    Goal goal;
    std::string newWidth = "";
};

// Writes the picture alone, and followed by a tail of 1 GiB of which only
// the first bytes are on disk.
void writePictureAndTailed(const std::string &alone, const std::string &tailed, const std::string &picture)
{
    writeFile(alone, picture);
    writeSparseFile(tailed, picture + "a tail", picture.size() + (std::uint64_t{1} << 30));
}

} // namespace

int main(int argc, char **argv)
{
    const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1001;
    TempFolder folder;
    const std::string small24 = folder / "small24.bmp"; // 16 x 16, 822 bytes
    const std::string large24 = folder / "large24.bmp"; // 16384 x 21845, 1 GiB
    const std::string small8 = folder / "small8.bmp";   // 8 x 8, 1142 bytes
    const std::string large8 = folder / "large8.bmp";   // 32768 x 32768, 1 GiB
    const std::string smallZeros = folder / "small.zeros";
    const std::string largeZeros = folder / "large.zeros";
    const std::string wide1 = folder / "wide1.bmp"; // 2^27 x 1, 16 MiB
    writeSparseBitmap(small24, 16, 16, 24);
    writeSparseBitmap(large24, 16384, 21845, 24);
    writeSparseBitmap(small8, 8, 8, 8);
    writeSparseBitmap(large8, 32768, 32768, 8);
    writeSparseFile(smallZeros, "", 1024);
    writeSparseFile(largeZeros, "", std::uint64_t{1} << 30);
    writeSparseBitmap(wide1, 1u << 27, 1, 1);
    // 4 x 4: white, black, red and a second white in every row of the 8-bit
    // picture; white and other colours in the 24-bit one.
    const std::string alone8 = folder / "alone8.bmp";
    const std::string tailed8 = folder / "tailed8.bmp";
    const std::string alone24 = folder / "alone24.bmp";
    const std::string tailed24 = folder / "tailed24.bmp";
    BmpBuilder palette(4, 4, 8);
    palette.palette({kBmpWhite, kBmpBlack, kBmpRed, kBmpWhite, Bgr{128, 128, 128}});
    BmpBuilder trueColour(4, 4, 24);
    for (std::uint32_t i = 0; i < 16; ++i) {
        palette.index(i % 4, i / 4, i % 4);
        trueColour.colour(i % 4, i / 4,
                          i % 3 == 0 ? kBmpWhite : Bgr{static_cast<std::uint8_t>(i * 16), 40, 200});
    }
    writePictureAndTailed(alone8, tailed8, palette.bytes());
    writePictureAndTailed(alone24, tailed24, trueColour.bytes());

    const Race races[] = {
        {"IsBitmap", "24 bits", small24, large24, 1, Goal::SameTime},
        {"Is24BitsPerPixel", "24 bits", small24, large24, 1, Goal::SameTime},
        {"ColorSwap", "zeros", smallZeros, largeZeros, 12, Goal::SameTime},
        {"NumColors", "24 bits", small24, large24, -1, Goal::SameTime},
        {"IsRBWBitmap", "24 bits", small24, large24, 0, Goal::SameTime},
        {"RotateBitmap", "24 bits", small24, large24, 12, Goal::SameTime},
        {"SaveBMPAsGfx", "24 bits", small24, large24, 12, Goal::SameTime},
        {"NumColors", "8 bits", small8, large8, 1, Goal::OneCopy},
        {"ColorSwap", "8 bits", small8, large8, 0, Goal::OneCopy},
        // The picture alone and with a tail: the answers of the picture.
        {"IsBitmap", "8 bits+tail", alone8, tailed8, 1, Goal::SameTime},
        {"Is24BitsPerPixel", "24 bits+tail", alone24, tailed24, 1, Goal::SameTime},
        {"IsRBWBitmap", "8 bits+tail", alone8, tailed8, 1, Goal::SameTime},
        {"NumColors", "8 bits+tail", alone8, tailed8, 3, Goal::SameTime},
        {"FindMajorColor", "8 bits+tail", alone8, tailed8, 0, Goal::SameTime},
        {"CleanBMP", "8 bits+tail", alone8, tailed8, 0, Goal::SameTime},
        {"ColorSwap", "8 bits+tail", alone8, tailed8, 0, Goal::SameTime},
        {"DitheredColorSwap", "8 bits+tail", alone8, tailed8, 0, Goal::SameTime},
        {"Flash", "8 bits+tail", alone8, tailed8, 0, Goal::SameTime},
        {"MergeBandW", "8 bits+tail", alone8, tailed8, 0, Goal::SameTime},
        {"MergeColors", "8 bits+tail", alone8, tailed8, 0, Goal::SameTime},
        {"MergePixels", "8 bits+tail", alone8, tailed8, 0, Goal::SameTime},
        {"Convert24to8Bits", "24 bits+tail", alone24, tailed24, 0, Goal::SameTime},
        {"MakeMMBitmap", "24 bits+tail", alone24, tailed24, 0, Goal::SameTime},
        {"RotateBitmap", "8 bits+tail", alone8, tailed8, 0, Goal::SameTime},
        {"StretchBitmap", "8 bits+tail", alone8, tailed8, 0, Goal::SameTime, "8"},
        {"SaveBMPAsGfx", "8 bits+tail", alone8, tailed8, 0, Goal::SameTime},
        {"SaveBMPAsLogo", "8 bits+tail", alone8, tailed8, 0, Goal::SameTime},
    };
    bool goalMet = true;
    std::printf("%-17s %-12s %-28s %-28s\n", "function", "file", "about 1 KB", "1 GB, sparse");
    for (const Race &race : races) {
        const bool sameTime = race.goal == Goal::SameTime;
        // The two files take turns, three times, and the fastest median of
        // each counts, so a moment of load on a shared machine weighs less.
        // Reading every pixel of 1 GB once tells enough.
        const int rounds = sameTime ? 3 : 1;
        Figures small;
        Figures large;
        bool failed = false;
        for (int round = 0; round < rounds && !failed; ++round) {
            const Figures alone = askInAProcess(race.function, race.small, race.answer, calls, race.newWidth);
            const Figures big =
                askInAProcess(race.function, race.large, race.answer, sameTime ? calls : 1, race.newWidth);
            failed = alone.microseconds < 0 || big.microseconds < 0;
            small = round == 0 ? alone : faster(small, alone);
            large = round == 0 ? big : faster(large, big);
        }
        if (failed) {
            std::printf("%-17s %-12s failed\n", race.function, race.kind);
            return 1;
        }
        bool met = large.peakMegabytes < 1.5 * kLargeMegabytes;
        std::string verdict = met ? "one copy of the file" : "more than one copy of the file";
        if (sameTime) {
            met =
                large.microseconds <= 2 * small.microseconds + 5 && large.peakMegabytes < kPeakGoalMegabytes;
            verdict = met ? "goal met" : "goal missed";
        }
        goalMet = goalMet && met;
        std::printf("%-17s %-12s %-28s %-28s %s\n", race.function, race.kind, describe(small).c_str(),
                    describe(large).c_str(), verdict.c_str());
    }

    // 2^27 x 1 to 2^28 x 2: two rows of 32 MiB.
    const double outputMegabytes = (54 + 8 + 2.0 * (1u << 25)) / 1e6;
    const Figures stretch = askInAProcess("StretchBitmap", wide1, 0, 1, std::to_string(1u << 28));
    if (stretch.microseconds < 0) {
        std::printf("StretchBitmap failed\n");
        return 1;
    }
    const bool stretchMet = stretch.peakMegabytes < 2 * outputMegabytes;
    goalMet = goalMet && stretchMet;
    std::printf("StretchBitmap     1 bit, 16 MiB to an output of %.1f MB: %s (goal: under %.1f MB): %s\n",
                outputMegabytes, describe(stretch).c_str(), 2 * outputMegabytes,
                stretchMet ? "goal met" : "goal missed");
    std::printf("goals (headers, and pictures followed by a tail, answer within 2x and noise with a peak "
                "under %.0f MB; reads hold one copy; "
                "the stretch under twice its output): %s\n",
                kPeakGoalMegabytes, goalMet ? "met" : "missed");
    return goalMet ? 0 : 1;
}
