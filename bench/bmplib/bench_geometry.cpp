// Times turning, halving and cropping 4000 x 3000 pictures through the
// library against ImageMagick's -rotate 90, -sample 50% and -trim with a
// border, both as whole processes from file to file, and prints both figures.
// The goal is half of ImageMagick's time or less.
//
// Usage: bench_geometry [runs]
#include "bmp_builder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

using namespace zel::test;

namespace {

constexpr std::uint32_t kWidth = 4000;
constexpr std::uint32_t kHeight = 3000;
constexpr const char *kImageMagick = "/usr/bin/convert";

// Bands and diagonals over the whole palette, so no row is like the next.
BmpBuilder palettePicture(unsigned bits)
{
    BmpBuilder picture(kWidth, kHeight, bits);
    const unsigned entries = 1u << bits;
    for (unsigned i = 0; i < entries; ++i)
        picture.entry(i, {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                          static_cast<std::uint8_t>(i * 7)});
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
            const bool inside = x >= 200 && x < kWidth - 200 && row >= 200 && row < kHeight - 200;
            const bool ink = inside && ((x * x + row * 3) % 11 < 4);
            picture.colour(x, row,
                           ink ? Bgr{static_cast<std::uint8_t>(x), 40, static_cast<std::uint8_t>(row)}
                               : kBmpWhite);
        }
    return picture;
}

struct Times
{
    double wall = -1;      // milliseconds
    double processor = -1; // user and system milliseconds of the process
};

// Runs a program to its end; negative times when it failed.
Times timeProcess(const std::vector<std::string> &arguments)
{
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return {};
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    auto milliseconds = [](const timeval &time) { return time.tv_sec * 1000.0 + time.tv_usec / 1000.0; };
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
            milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime)};
}

// Medians over the runs; the machine may be busy, so both figures are kept.
Times medianTimes(const std::vector<std::string> &arguments, int runs)
{
    std::vector<double> walls, processors;
    for (int run = 0; run < runs; ++run) {
        const Times times = timeProcess(arguments);
        if (times.wall < 0)
            return {};
        walls.push_back(times.wall);
        processors.push_back(times.processor);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(processors.begin(), processors.end());
    return {walls[walls.size() / 2], processors[processors.size() / 2]};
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
    const std::string eight = folder / "eight.bmp", one = folder / "one.bmp", colour = folder / "colour.bmp";
    writeFile(eight, palettePicture(8).bytes());
    writeFile(one, palettePicture(1).bytes());
    writeFile(colour, contentInWhite().bytes());
    const std::string ours = folder / "ours.bmp", theirs = "BMP3:" + (folder / "theirs.bmp").string();
    const std::string program = GEOMETRY_PROGRAM;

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
        const Times mine = medianTimes(task.ours, runs);
        const Times reference = medianTimes(task.imageMagick, runs);
        if (mine.wall < 0 || reference.wall < 0) {
            std::printf("%-12s failed to run\n", task.name.c_str());
            allMet = false;
            continue;
        }
        const double ratio = mine.wall / reference.wall;
        allMet = allMet && ratio <= 0.5;
        std::printf("%-12s %10.1f %10.1f %12.1f %12.1f %8.2f  %s\n", task.name.c_str(), mine.wall,
                    mine.processor, reference.wall, reference.processor, ratio,
                    ratio <= 0.5 ? "met" : "missed");
    }
    return allMet ? 0 : 1;
}
