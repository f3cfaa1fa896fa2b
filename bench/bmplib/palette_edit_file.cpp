// Copies a bitmap and edits the copy in place, so an in-place edit can be
// timed from file to file like a converting program.
//
// Usage: bench_palette_edit_file swap <input> <output> <old colour> <new colour>
//        bench_palette_edit_file dither <input> <output> <colour> <pattern>
// (colours as colour words in hex). Exits 0 when the edit answered 0.
#include "KvBmp.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char **argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s swap|dither <input> <output> <colour> <colour or pattern>\n",
                     argv[0]);
        return 2;
    }
    const std::string edit = argv[1];
    std::error_code error;
    std::filesystem::copy_file(argv[2], argv[3], std::filesystem::copy_options::overwrite_existing, error);
    if (error) {
        std::fprintf(stderr, "cannot copy %s: %s\n", argv[2], error.message().c_str());
        return 1;
    }
    const auto colour = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 16));
    std::int32_t result = -1;
    if (edit == "swap")
        result = ColorSwap(argv[3], colour, static_cast<std::uint32_t>(std::strtoul(argv[5], nullptr, 16)));
    else if (edit == "dither")
        result = DitheredColorSwap(argv[3], colour,
                                   static_cast<std::uint32_t>(std::strtoul(argv[5], nullptr, 10)), 1);
    if (result != KVBMP_DONE) {
        std::fprintf(stderr, "%s answered %d\n", edit.c_str(), result);
        return 1;
    }
    return 0;
}
