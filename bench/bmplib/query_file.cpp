// Asks the library one question about one file, or has it do one thing with
// it, a number of times and prints the median time of one call in
// microseconds and the process's peak memory in MB; the exit status tells
// whether every answer was the expected one. The functions that write a file
// write it beside the input, with ".out" added to its name. A small picture
// edited in place gets its bytes back after each call (outside the time
// taken), so every call makes the same edit and the file ends as it was; the
// bytes after the picture are never touched.
//
// Usage: bench_query_file <function> <file> <expected answer> <calls> [<new width>]
//   function: IsBitmap, Is24BitsPerPixel, IsRBWBitmap, NumColors,
//             FindMajorColor (rank 1), ColorSwap (black to red),
//             DitheredColorSwap (red, pattern 3), MergeColors (red, limit
//             100000), MergeBandW, MergePixels (red), Flash (red), CleanBMP,
//             Convert24to8Bits, MakeMMBitmap (no margins), RotateBitmap (a
//             quarter turn), StretchBitmap (to the new width), SaveBMPAsGfx or
//             SaveBMPAsLogo (red as the second colour)
#include "KvBmp.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using Call = std::function<std::int32_t(const char *input, const char *output, std::uint32_t newWidth)>;

struct Function
{
    Call call;
    bool editsInPlace = false;
};

// Colour words: black 00000000, red 0000FF00.
constexpr std::uint32_t kBlack = 0;
constexpr std::uint32_t kRed = 0xFF00u;

const std::map<std::string, Function> &functions()
{
    static const std::map<std::string, Function> calls = {
        {"IsBitmap", {[](const char *in, const char *, std::uint32_t) { return IsBitmap(in); }}},
        {"Is24BitsPerPixel",
         {[](const char *in, const char *, std::uint32_t) { return Is24BitsPerPixel(in); }}},
        {"IsRBWBitmap", {[](const char *in, const char *, std::uint32_t) { return IsRBWBitmap(in); }, true}},
        {"NumColors", {[](const char *in, const char *, std::uint32_t) { return NumColors(in, 0, 0); }}},
        {"FindMajorColor", {[](const char *in, const char *, std::uint32_t) {
             std::uint32_t colour = 0;
             std::int32_t percent = 0;
             return FindMajorColor(in, 1, 0, 0, &colour, &percent);
         }}},
        {"ColorSwap",
         {[](const char *in, const char *, std::uint32_t) { return ColorSwap(in, kBlack, kRed); }, true}},
        {"DitheredColorSwap",
         {[](const char *in, const char *, std::uint32_t) { return DitheredColorSwap(in, kRed, 3, 1); },
          true}},
        {"MergeColors",
         {[](const char *in, const char *, std::uint32_t) { return MergeColors(in, kRed, 100000); }, true}},
        {"MergeBandW", {[](const char *in, const char *, std::uint32_t) { return MergeBandW(in); }, true}},
        {"MergePixels",
         {[](const char *in, const char *, std::uint32_t) { return MergePixels(in, kRed); }, true}},
        {"Flash", {[](const char *in, const char *, std::uint32_t) { return Flash(in, kRed); }, true}},
        {"CleanBMP", {[](const char *in, const char *, std::uint32_t) { return CleanBMP(in); }, true}},
        {"Convert24to8Bits",
         {[](const char *in, const char *out, std::uint32_t) { return Convert24to8Bits(in, out); }}},
        {"MakeMMBitmap",
         {[](const char *in, const char *out, std::uint32_t) { return MakeMMBitmap(in, out, 0, 0, 0, 0); }}},
        {"RotateBitmap",
         {[](const char *in, const char *out, std::uint32_t) { return RotateBitmap(in, out, 1); }}},
        {"SaveBMPAsGfx",
         {[](const char *in, const char *out, std::uint32_t) { return SaveBMPAsGfx(in, out, 1); }}},
        {"SaveBMPAsLogo",
         {[](const char *in, const char *out, std::uint32_t) { return SaveBMPAsLogo(in, out, 1); }}},
        {"StretchBitmap", {[](const char *in, const char *out, std::uint32_t width) {
             return StretchBitmap(width, out, in);
         }}},
    };
    return calls;
}

std::uint32_t littleEndian32(const unsigned char *at)
{
    return at[0] | at[1] << 8 | at[2] << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// The bytes of the file up to the end of its pixel rows as its headers say,
// or nothing when that is not a small picture.
std::vector<unsigned char> pictureOf(int descriptor)
{
    unsigned char headers[54];
    if (pread(descriptor, headers, sizeof headers, 0) != sizeof headers)
        return {};
    const std::uint64_t stride =
        (std::uint64_t{littleEndian32(headers + 18)} * (headers[28] | headers[29] << 8) + 31) / 32 * 4;
    const std::uint64_t end = littleEndian32(headers + 10) + stride * littleEndian32(headers + 22);
    std::vector<unsigned char> picture;
    if (end > (std::uint64_t{16} << 20))
        return {};
    picture.resize(end);
    if (pread(descriptor, picture.data(), picture.size(), 0) != static_cast<ssize_t>(picture.size()))
        return {};
    return picture;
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
    const int descriptor = found->second.editsInPlace ? open(input.c_str(), O_RDWR) : -1;
    const std::vector<unsigned char> picture =
        descriptor >= 0 ? pictureOf(descriptor) : std::vector<unsigned char>();
    std::vector<double> microseconds;
    for (int call = 0; call < calls; ++call) {
        const auto start = std::chrono::steady_clock::now();
        const std::int32_t answer = found->second.call(input.c_str(), output.c_str(), newWidth);
        microseconds.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
        if (!picture.empty() &&
            pwrite(descriptor, picture.data(), picture.size(), 0) != static_cast<ssize_t>(picture.size())) {
            std::perror(argv[2]);
            return 1;
        }
        if (answer != expected) {
            std::fprintf(stderr, "%s answered %d\n", argv[1], static_cast<int>(answer));
            return 1;
        }
    }
    if (descriptor >= 0)
        close(descriptor);
    std::remove(output.c_str());
    std::sort(microseconds.begin(), microseconds.end());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.1f %.1f\n", microseconds[microseconds.size() / 2], usage.ru_maxrss * 1024 / 1e6);
    return 0;
}
