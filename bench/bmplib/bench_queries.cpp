// Times the header queries IsBitmap and Is24BitsPerPixel on a bitmap of about
// 1 KB and on one of 1 GB (sparse: the disk holds only its headers), with the
// peak memory of the process that asks; and NumColors, which reads every
// pixel, on the same sizes, to show that a read-only query holds one copy of
// the file. The goal of the header queries: the same time on both files
// within noise, and a peak under 50 MB.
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
constexpr double kLargeMegabytes = 1073.7; // both large files, 1 GiB

// A bitmap of the given size whose pixels are all index 0 (or black), written
// as its headers and palette followed by a hole up to its full size.
void writeSparseBitmap(const std::string &path, std::uint32_t width, std::uint32_t height, unsigned bits)
{
    std::string headers = BmpBuilder(1, 1, bits).bytes();
    const std::uint32_t pixelOffset = read32(headers, 10);
    headers.resize(pixelOffset);
    const std::uint64_t imageSize = (std::uint64_t{width} * bits + 31) / 32 * 4 * height;
    patch32(headers, 2, static_cast<std::uint32_t>(pixelOffset + imageSize));
    patch32(headers, 18, width);
    patch32(headers, 22, height);
    patch32(headers, 34, static_cast<std::uint32_t>(imageSize));
    writeFile(path, headers);
    if (truncate(path.c_str(), static_cast<off_t>(pixelOffset + imageSize)) != 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

struct Figures
{
    double microseconds = -1; // median of one call
    double peakMegabytes = -1;
};

// Runs the query program, which answers 1 for each of these files.
Figures askInAProcess(const char *query, const std::string &path, int calls)
{
    const std::string command =
        std::string("'") + QUERY_PROGRAM + "' " + query + " '" + path + "' 1 " + std::to_string(calls);
    FILE *output = popen(command.c_str(), "r");
    if (output == nullptr)
        return {};
    Figures figures;
    if (std::fscanf(output, "%lf %lf", &figures.microseconds, &figures.peakMegabytes) != 2)
        figures = {};
    return pclose(output) == 0 ? figures : Figures{};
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

} // namespace

int main(int argc, char **argv)
{
    const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1001;
    TempFolder folder;
    const std::string small24 = folder / "small24.bmp"; // 16 x 16, 822 bytes
    const std::string large24 = folder / "large24.bmp"; // 16384 x 21845, 1 GiB
    const std::string small8 = folder / "small8.bmp";   // 8 x 8, 1142 bytes
    const std::string large8 = folder / "large8.bmp";   // 32768 x 32768, 1 GiB
    writeSparseBitmap(small24, 16, 16, 24);
    writeSparseBitmap(large24, 16384, 21845, 24);
    writeSparseBitmap(small8, 8, 8, 8);
    writeSparseBitmap(large8, 32768, 32768, 8);

    struct Race
    {
        const char *query;
        std::string small;
        std::string large;
        bool headersOnly;
    };
    const Race races[] = {
        {"IsBitmap", small24, large24, true},
        {"Is24BitsPerPixel", small24, large24, true},
        {"NumColors", small8, large8, false},
    };
    bool goalMet = true;
    std::printf("%-17s %-28s %-28s\n", "query", "about 1 KB", "1 GB, sparse");
    for (const Race &race : races) {
        const Figures small = askInAProcess(race.query, race.small, calls);
        // Reading every pixel of 1 GB once tells enough.
        const Figures large = askInAProcess(race.query, race.large, race.headersOnly ? calls : 1);
        if (small.microseconds < 0 || large.microseconds < 0) {
            std::printf("%-17s failed\n", race.query);
            return 1;
        }
        // The pixels must be read, but once: one copy of the file in memory.
        std::string verdict = large.peakMegabytes < 1.5 * kLargeMegabytes ? "one copy of the file"
                                                                          : "more than one copy of the file";
        if (race.headersOnly) {
            // Within noise: a few microseconds either way.
            const bool met =
                large.microseconds <= 2 * small.microseconds + 5 && large.peakMegabytes < kPeakGoalMegabytes;
            goalMet = goalMet && met;
            verdict = met ? "goal met" : "goal missed";
        }
        std::printf("%-17s %-28s %-28s %s\n", race.query, describe(small).c_str(), describe(large).c_str(),
                    verdict.c_str());
    }
    std::printf("goal (header queries equal within noise, peak under %.0f MB): %s\n", kPeakGoalMegabytes,
                goalMet ? "met" : "missed");
    return goalMet ? 0 : 1;
}
