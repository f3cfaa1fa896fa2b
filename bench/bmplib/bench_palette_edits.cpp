// Times ColorSwap and DitheredColorSwap (pattern 3, the checkerboard) on
// copies of one 4000 x 3000 8-bit picture against ImageMagick's recolouring
// (-fill ... -opaque ...) and ordered dither (-ordered-dither checks) of the
// same file, all as whole processes from file to file, and prints the figures.
// The goal is half of ImageMagick's time or less.
//
// Usage: bench_palette_edits [runs]
#include "bmp_builder.h"
#include "process_times.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace zel::test;

namespace {

// 64 colours in use in horizontal bands with noise; the other entries free.
BmpBuilder bandsOfColours(std::uint32_t width, std::uint32_t height)
{
    BmpBuilder picture(width, height, 8);
    for (unsigned i = 0; i < 64; ++i)
        picture.entry(i, {static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(255 - i * 4),
                          static_cast<std::uint8_t>(i * 2 + 40)});
    std::mt19937 random(1);
    for (std::uint32_t row = 0; row < height; ++row)
        for (std::uint32_t x = 0; x < width; ++x)
            picture.index(x, row, random() % 8 == 0 ? random() % 64 : (row / 47 + x / 301) % 64);
    return picture;
}

std::string hexWord(Bgr colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", colourWord(colour));
    return text;
}

std::string hashColour(Bgr colour)
{
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    TempFolder folder;
    const BmpBuilder picture = bandsOfColours(4000, 3000);
    const std::string input = folder / "in.bmp";
    writeFile(input, picture.bytes());
    const Bgr from = picture.colourAt(0, 0);
    const Bgr to{12, 34, 56};
    const std::string ours = folder / "ours.bmp";
    const std::string theirs = folder / "theirs.bmp";

    struct Race
    {
        const char *name;
        std::vector<std::string> ours;
        std::vector<std::string> theirs;
    };
    const Race races[] = {
        {"ColorSwap vs -fill -opaque",
         {EDIT_PROGRAM, "swap", input, ours, hexWord(from), hexWord(to)},
         {"/usr/bin/convert", input, "-fill", hashColour(to), "-opaque", hashColour(from), "BMP3:" + theirs}},
        {"DitheredColorSwap pattern 3 vs -ordered-dither checks",
         {EDIT_PROGRAM, "dither", input, ours, hexWord(from), "3"},
         {"/usr/bin/convert", input, "-ordered-dither", "checks", "BMP3:" + theirs}},
    };
    bool goalMet = true;
    for (const Race &race : races) {
        const double ourTime = zel::bench::medianTimes(race.ours, runs).wall;
        const double theirTime = zel::bench::medianTimes(race.theirs, runs).wall;
        if (ourTime < 0 || theirTime < 0) {
            std::printf("%s: a run failed\n", race.name);
            return 1;
        }
        std::printf("4000x3000 8-bit, %s: ours %.1f ms, ImageMagick %.1f ms, ratio %.3f\n", race.name,
                    ourTime, theirTime, ourTime / theirTime);
        goalMet = goalMet && ourTime <= theirTime / 2;
    }
    std::printf("median of %d runs each; goal (half of ImageMagick's time or less) %s\n", runs,
                goalMet ? "met" : "missed");
    return 0;
}
