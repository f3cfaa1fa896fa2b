// Reduces a 24-bit bitmap to 8 bits: convert_to_8_bits <input> <output>.
#include "KvBmp.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <24-bit input> <8-bit output>\n", argv[0]);
        return 2;
    }
    const int result = Convert24to8Bits(argv[1], argv[2]);
    if (result != KVBMP_DONE)
        std::fprintf(stderr, "%s: result %d\n", argv[0], result);
    return result == KVBMP_DONE ? 0 : 1;
}
