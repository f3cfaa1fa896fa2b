// Bitmaps written as printer graphics-line and logo files. Not built yet:
// every function answers kNotBuiltYet.
#include "KvBmp.h"
#include "result_codes.h"

using namespace kvbmp;

extern "C" {

std::int32_t SaveBMPAsGfx(const char *, const char *, std::int32_t)
{
    return kNotBuiltYet;
}

std::int32_t SaveBMPAsLogo(const char *, const char *, std::int32_t)
{
    return kNotBuiltYet;
}

} // extern "C"
