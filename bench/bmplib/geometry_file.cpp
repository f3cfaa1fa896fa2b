// Crops, turns or stretches one bitmap file through the library; the exit
// status is the library's result code.
//
// Usage: bench_geometry_file rotate <in> <out> <direction>
//        bench_geometry_file stretch <in> <out> <new width>
//        bench_geometry_file crop <in> <out> <top> <bottom> <left> <right>
#include "KvBmp.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::uint32_t number(const char *text)
{
    return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
}

} // namespace

int main(int argc, char **argv)
{
    const std::string operation = argc > 1 ? argv[1] : "";
    if (operation == "rotate" && argc == 5)
        return RotateBitmap(argv[2], argv[3], number(argv[4]));
    if (operation == "stretch" && argc == 5)
        return StretchBitmap(number(argv[4]), argv[3], argv[2]);
    if (operation == "crop" && argc == 8)
        return MakeMMBitmap(argv[2], argv[3], number(argv[4]), number(argv[5]), number(argv[6]),
                            number(argv[7]));
    std::fprintf(stderr, "usage: %s rotate|stretch|crop <in> <out> <arguments...>\n", argv[0]);
    return 2;
}
