// Writes one bitmap as a printer graphics-line or logo file through the
// library; the exit status is the library's result code.
//
// Usage: bench_printer_file gfx|logo <in> <out> <second-colour select>
#include "KvBmp.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    const std::string kind = argc == 5 ? argv[1] : "";
    const auto select = static_cast<std::int32_t>(argc == 5 ? std::strtol(argv[4], nullptr, 10) : 0);
    if (kind == "gfx")
        return SaveBMPAsGfx(argv[2], argv[3], select);
    if (kind == "logo")
        return SaveBMPAsLogo(argv[2], argv[3], select);
    std::fprintf(stderr, "usage: %s gfx|logo <input> <output> <second-colour select>\n", argv[0]);
    return 2;
}
