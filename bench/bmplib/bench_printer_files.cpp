// Times writing one 576 x 2000 1-bit picture as a graphics-line file and as a
// logo file through the library against ImageMagick's conversion of the same
// file to a raw bi-level file (MONO:), all as whole processes from file to
// file, and prints the figures. The goal is half of ImageMagick's time or less.
//
// Usage: bench_printer_files [runs]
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

constexpr std::uint32_t kWidth = 576;
constexpr std::uint32_t kHeight = 2000;

// Diagonals and bands, so no row is like the next.
BmpBuilder blackAndWhitePicture()
{
    BmpBuilder picture(kWidth, kHeight, 1);
    picture.entry(0, kBmpWhite).entry(1, kBmpBlack);
    for (std::uint32_t row = 0; row < kHeight; ++row)
        for (std::uint32_t x = 0; x < kWidth; ++x)
            picture.index(x, row, ((x + row) % 13 < 4 || (x ^ row) % 7 == 0) ? 1 : 0);
    return picture;
}

struct Task
{
    const char *name;
    std::vector<std::string> arguments;
};

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    TempFolder folder;
    const std::string input = folder / "picture.bmp";
    writeFile(input, blackAndWhitePicture().bytes());
    const std::string program = PRINTER_FILE_PROGRAM;
    const Task tasks[] = {
        {"graphics-line file", {program, "gfx", input, folder / "picture.prn", "0"}},
        {"logo file", {program, "logo", input, folder / "picture.logo", "0"}},
        {"ImageMagick MONO:", {"/usr/bin/convert", input, "MONO:" + (folder / "picture.mono").string()}},
    };
    std::printf("576x2000 1-bit, %d runs each, medians; wall and processor milliseconds, file to file\n",
                runs);
    ProcessTimes times[std::size(tasks)];
    for (std::size_t i = 0; i < std::size(tasks); ++i) {
        times[i] = medianTimes(tasks[i].arguments, runs);
        if (times[i].wall < 0) {
            std::printf("%s: a run failed\n", tasks[i].name);
            return 1;
        }
        std::printf("%-20s wall %8.2f  cpu %8.2f\n", tasks[i].name, times[i].wall, times[i].processor);
    }
    const double reference = times[2].wall;
    bool met = true;
    for (std::size_t i = 0; i < 2; ++i) {
        const double ratio = times[i].wall / reference;
        met = met && ratio <= 0.5;
        std::printf("%-20s ratio to ImageMagick %.3f\n", tasks[i].name, ratio);
    }
    std::printf("goal (half of ImageMagick's time or less) %s\n", met ? "met" : "missed");
    return met ? 0 : 1;
}
