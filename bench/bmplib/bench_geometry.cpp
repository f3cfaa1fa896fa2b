// Times turning, halving and cropping 4000 x 3000 pictures through the
// library against ImageMagick's -rotate 90, -sample 50% and -trim with a
// border, both as whole processes from file to file, and prints both figures.
// The goal is half of ImageMagick's time or less.
//
// Usage: bench_geometry [runs]
#include "bmp_builder.h"
#include "process_times.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace zel::test;
using zel::bench::medianTimes;
using zel::bench::ProcessTimes;

namespace {

constexpr std::uint32_t kWidth = 4000;
constexpr std::uint32_t kHeight = 3000;
constexpr const char *kImageMagick = "/usr/bin/convert";

// Bands and diagonals over the whole palette, so no row is like the next.
BmpBuilder palettePicture(unsigned bits)
{
    BmpBuilder picture(kWidth, kHeight, bits);
    // 256 palette entries for 8 bits and 2 for 1 bit; entry i is (i, 255 - i, i * 7), each kept to
    // its low 8 bits.
    const unsigned entries = 1u << bits;
    for (unsigned i = 0; i < entries; ++i)
        picture.entry(i, {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                          static_cast<std::uint8_t>(i * 7)});
    // The mixed pattern is taken modulo the entry count, so for 1 bit each pixel gets the
    // pattern's parity.
    for (std::uint32_t row = 0; row < kHeight; ++row)
        for (std::uint32_t x = 0; x < kWidth; ++x)
            picture.index(x, row, ((x / 3) ^ (row / 5) ^ (x + row)) % entries);
    return picture;
}

// A white picture with a drawing inside a 200-pixel white border.
BmpBuilder contentInWhite()
{
    BmpBuilder picture(kWidth, kHeight, 24);
    for (std::uint32_t row = 0; row < kHeight; ++row)
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            // The drawing area is 3600 x 2600, so a trim finds a 200-pixel white margin on every
            // side.
            const bool inside = x >= 200 && x < kWidth - 200 && row >= 200 && row < kHeight - 200;
            // x * x stays far below 2^32 for x under 4000; at x = 200, row = 200, 40600 % 11 is
            // 10, so that pixel is white.
            const bool ink = inside && ((x * x + row * 3) % 11 < 4);
            // Ink takes its blue and red from the low bytes of x and row, so the drawing's colours
            // vary across it.
            picture.colour(x, row,
                           ink ? Bgr{static_cast<std::uint8_t>(x), 40, static_cast<std::uint8_t>(row)}
                               : kBmpWhite);
        }
    return picture;
}

struct Task
{
    std::string name;
    std::vector<std::string> ours;
    std::vector<std::string> imageMagick;
};

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    TempFolder folder;
    // The three inputs are written once and shared by every task and run.
    const std::string eight = folder / "eight.bmp", one = folder / "one.bmp", colour = folder / "colour.bmp";
    writeFile(eight, palettePicture(8).bytes());
    writeFile(one, palettePicture(1).bytes());
    writeFile(colour, contentInWhite().bytes());
    // The BMP3: prefix asks ImageMagick for a BMP3 file; our output path has no prefix.
    const std::string ours = folder / "ours.bmp", theirs = "BMP3:" + (folder / "theirs.bmp").string();
    const std::string program = GEOMETRY_PROGRAM;

    // Each task gives the same operation to both programs; "2000" is half of kWidth, to match
    // -sample 50%, and the crop's four 10s match -border 10 after -trim.
    const Task tasks[] = {
        {"turn 8-bit", {program, "rotate", eight, ours, "1"}, {kImageMagick, eight, "-rotate", "90", theirs}},
        {"turn 1-bit", {program, "rotate", one, ours, "1"}, {kImageMagick, one, "-rotate", "90", theirs}},
        {"halve 8-bit",
         {program, "stretch", eight, ours, "2000"},
         {kImageMagick, eight, "-sample", "50%", theirs}},
        {"halve 1-bit",
         {program, "stretch", one, ours, "2000"},
         {kImageMagick, one, "-sample", "50%", theirs}},
        {"crop 24-bit",
         {program, "crop", colour, ours, "10", "10", "10", "10"},
         {kImageMagick, colour, "-trim", "+repage", "-bordercolor", "white", "-border", "10", theirs}},
    };
    std::printf("%d runs each, medians; wall and processor milliseconds, file to file\n", runs);
    std::printf("%-12s %10s %10s %12s %12s %8s  %s\n", "task", "ours wall", "ours cpu", "ImageMagick",
                "IM cpu", "ratio", "goal (<= 0.5)");
    bool allMet = true;
    for (const Task &task : tasks) {
        // Each figure is the median over runs; ours is timed before ImageMagick within a task.
        const ProcessTimes mine = medianTimes(task.ours, runs);
        const ProcessTimes reference = medianTimes(task.imageMagick, runs);
        // A failed task counts as missed but the remaining tasks still run.
        if (mine.wall < 0 || reference.wall < 0) {
            std::printf("%-12s failed to run\n", task.name.c_str());
            allMet = false;
            continue;
        }
        // For example 30 ms against 80 ms gives 0.375, which meets the 0.5 goal.
        const double ratio = mine.wall / reference.wall;
        allMet = allMet && ratio <= 0.5;
        std::printf("%-12s %10.1f %10.1f %12.1f %12.1f %8.2f  %s\n", task.name.c_str(), mine.wall,
                    mine.processor, reference.wall, reference.processor, ratio,
                    ratio <= 0.5 ? "met" : "missed");
    }
    // The exit status tells whether every task met the goal, so a missed goal or a failed task
    // gives 1.
    return allMet ? 0 : 1;
}
