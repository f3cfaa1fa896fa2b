// Times the reduction of 24-bit pictures to 8 bits against ImageMagick's
// (no dithering, 250 colours, an 8-bit BMP), both as whole processes from file
// to file, and prints both figures. The goal is half of ImageMagick's time.
//
// Usage: bench_colour_reduction [runs]
#include "bmp_builder.h"
#include "process_times.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

using namespace zel::test;
using namespace zel::bench;

namespace {

// Gradients across the picture with noise on every level.
BmpBuilder gradientsAndNoise(std::uint32_t width, std::uint32_t height)
{
    // A fixed seed makes every run build the same noisy picture.
    std::mt19937 random(1);
    std::uniform_int_distribution<int> noise(-12, 12);
    // Adds noise from -12 to 12 and clamps to 0..255; for example 250 + 9 gives 255 and 5 - 12
    // gives 0.
    auto level = [&](int value) {
        return static_cast<std::uint8_t>(std::clamp(value + noise(random), 0, 255));
    };
    BmpBuilder picture(width, height, 24);
    // Red grows with x, green with row, and blue with their sum; width and height must each be
    // above 1, or a denominator is zero. At x = 1999 of 2000, red before noise is 255 * 1999 /
    // 1999 = 255.
    for (std::uint32_t row = 0; row < height; ++row)
        for (std::uint32_t x = 0; x < width; ++x)
            picture.colour(x, row,
                           {level(static_cast<int>(255 * x / (width - 1))),
                            level(static_cast<int>(255 * row / (height - 1))),
                            level(static_cast<int>(255 * (x + row) / (width + height)))});
    return picture;
}

// Every pixel a colour of its own, spread over the whole cube.
BmpBuilder allDistinct(std::uint32_t side)
{
    // 199 x 199 gives 39601 indexes, all below 2^24, so every pixel gets a different colour; index
    // 0 is black.
    BmpBuilder picture(side, side, 24);
    for (std::uint32_t row = 0; row < side; ++row)
        for (std::uint32_t x = 0; x < side; ++x) {
            // An odd multiplier permutes the 2^24 colours.
            const std::uint32_t colour = ((row * side + x) * 2654435761u) & 0xFFFFFFu;
            picture.colour(x, row,
                           {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                            static_cast<std::uint8_t>(colour >> 16)});
        }
    return picture;
}

// Reads the little-endian 16-bit bits-per-pixel field at byte 28 of the BMP header; a file shorter
// than 30 bytes gives 0.
unsigned bitsPerPixelOf(const std::filesystem::path &path)
{
    const std::string bytes = readFile(path);
    return bytes.size() < 30
               ? 0
               : static_cast<unsigned char>(bytes[28]) | static_cast<unsigned char>(bytes[29]) << 8;
}

} // namespace

int main(int argc, char **argv)
{
    // At least one run: a missing argument gives 5, and a non-number or 0 gives 1.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    TempFolder folder;
    struct Picture
    {
        std::string name;
        BmpBuilder picture;
    };
    const Picture pictures[] = {{"2000x1500 gradients and noise", gradientsAndNoise(2000, 1500)},
                                {"199x199 all distinct colours", allDistinct(199)}};
    bool goalMet = true;
    for (const Picture &picture : pictures) {
        // The same three paths serve every picture, so each picture overwrites the previous input
        // and outputs.
        const std::string input = folder / "in.bmp";
        writeFile(input, picture.picture.bytes());
        const std::string ours = folder / "ours.bmp";
        const std::string theirs = folder / "theirs.bmp";
        const ProcessTimes ourTimes = medianTimes({CONVERT_PROGRAM, input, ours}, runs);
        // ImageMagick's options: no dithering, at most 250 colours, a palette picture written as
        // BMP3.
        const ProcessTimes theirTimes = medianTimes({"/usr/bin/convert", input, "-dither", "None", "-colors", "250",
                                              "-type", "Palette", "BMP3:" + theirs},
                                             runs);
        // A negative wall time marks a failed run; the first failure ends the program with 1.
        if (ourTimes.wall < 0 || theirTimes.wall < 0) {
            std::printf("%s: a conversion failed\n", picture.name.c_str());
            return 1;
        }
        // The bit depth of each output is printed beside its time, so an output that is not 8-bit
        // shows up.
        std::printf("%s:\n  Convert24to8Bits %.1f ms wall, %.1f ms processor (%u-bit output)\n"
                    "  ImageMagick      %.1f ms wall, %.1f ms processor (%u-bit output)\n"
                    "  ratio %.2f wall, %.2f processor\n",
                    picture.name.c_str(), ourTimes.wall, ourTimes.processor, bitsPerPixelOf(ours),
                    theirTimes.wall, theirTimes.processor, bitsPerPixelOf(theirs),
                    ourTimes.wall / theirTimes.wall, ourTimes.processor / theirTimes.processor);
        // Every picture must meet the goal; if ImageMagick takes 100 ms, ours must take 50 ms or
        // less.
        goalMet = goalMet && ourTimes.wall <= theirTimes.wall / 2;
    }
    std::printf("median of %d runs each; goal (half of ImageMagick's wall time or less) %s\n", runs,
                goalMet ? "met" : "missed");
    // Returns 0 whether the goal is met or missed; only a failed conversion gives 1.
    return 0;
}
