// Asks the library one question about one file, or has it do one thing with
// it, a number of times and prints the median time of one call in
// microseconds and the process's peak memory in MB; the exit status tells
// whether every answer was the expected one. The functions that write a file
// write it beside the input, with ".out" added to its name.
//
// Usage: bench_query_file <function> <file> <expected answer> <calls> [<new width>]
//   function: IsBitmap, Is24BitsPerPixel, IsRBWBitmap, NumColors, ColorSwap
//             (black to red), RotateBitmap (a quarter turn), SaveBMPAsGfx or
//             StretchBitmap (to the new width)
#include "KvBmp.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

using Call = std::function<std::int32_t(const char *input, const char *output, std::uint32_t newWidth)>;

const std::map<std::string, Call> &functions()
{
    static const std::map<std::string, Call> calls = {
        {"IsBitmap", [](const char *in, const char *, std::uint32_t) { return IsBitmap(in); }},
        {"Is24BitsPerPixel",
         [](const char *in, const char *, std::uint32_t) { return Is24BitsPerPixel(in); }},
        {"IsRBWBitmap", [](const char *in, const char *, std::uint32_t) { return IsRBWBitmap(in); }},
        {"NumColors", [](const char *in, const char *, std::uint32_t) { return NumColors(in, 0, 0); }},
        // Colour words: black 00000000, red 0000FF00.
        {"ColorSwap", [](const char *in, const char *, std::uint32_t) { return ColorSwap(in, 0, 0xFF00u); }},
        {"RotateBitmap",
         [](const char *in, const char *out, std::uint32_t) { return RotateBitmap(in, out, 1); }},
        {"SaveBMPAsGfx",
         [](const char *in, const char *out, std::uint32_t) { return SaveBMPAsGfx(in, out, 1); }},
        {"StretchBitmap",
         [](const char *in, const char *out, std::uint32_t width) { return StretchBitmap(width, out, in); }},
    };
    return calls;
}

} // namespace

int main(int argc, char **argv)
{
    const auto found = argc == 5 || argc == 6 ? functions().find(argv[1]) : functions().end();
    if (found == functions().end()) {
        std::fprintf(stderr, "usage: %s <function> <file> <expected answer> <calls> [<new width>]\n",
                     argv[0]);
        return 2;
    }
    const std::string input = argv[2];
    const std::string output = input + ".out";
    const long expected = std::strtol(argv[3], nullptr, 10);
    const int calls = std::max(1, std::atoi(argv[4]));
    const auto newWidth = static_cast<std::uint32_t>(argc == 6 ? std::strtoul(argv[5], nullptr, 10) : 0);
    std::vector<double> microseconds;
    for (int call = 0; call < calls; ++call) {
        const auto start = std::chrono::steady_clock::now();
        const std::int32_t answer = found->second(input.c_str(), output.c_str(), newWidth);
        microseconds.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (answer != expected) {
            std::fprintf(stderr, "%s answered %d\n", argv[1], static_cast<int>(answer));
            return 1;
        }
    }
    std::remove(output.c_str());
    std::sort(microseconds.begin(), microseconds.end());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.1f %.1f\n", microseconds[microseconds.size() / 2], usage.ru_maxrss * 1024 / 1e6);
    return 0;
}
