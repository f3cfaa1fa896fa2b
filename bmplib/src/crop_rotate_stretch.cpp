// Cropping to margins, rotation, stretching and copying of bitmaps. Not built
// yet: every function answers kNotBuiltYet.
#include "KvBmp.h"
#include "result_codes.h"

using namespace kvbmp;

extern "C" {

std::int32_t MakeMMBitmap(const char *, const char *, std::uint32_t, std::uint32_t, std::uint32_t,
                          std::uint32_t)
{
    return kNotBuiltYet;
}

std::int32_t RotateBitmap(const char *, const char *, std::uint32_t)
{
    return kNotBuiltYet;
}

std::int32_t SaveBMP(const char *, const char *)
{
    return kNotBuiltYet;
}

std::int32_t StretchBitmap(std::uint32_t, const char *, const char *)
{
    return kNotBuiltYet;
}

} // extern "C"
