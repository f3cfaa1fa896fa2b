// Palette and pixel edits made in place. Not built yet: every function answers
// kNotBuiltYet.
#include "KvBmp.h"
#include "result_codes.h"

using namespace kvbmp;

extern "C" {

std::int32_t CleanBMP(const char *)
{
    return kNotBuiltYet;
}

std::int32_t ColorSwap(const char *, std::uint32_t, std::uint32_t)
{
    return kNotBuiltYet;
}

std::int32_t DitheredColorSwap(const char *, std::uint32_t, std::uint32_t, std::int32_t)
{
    return kNotBuiltYet;
}

std::int32_t Flash(const char *, std::uint32_t)
{
    return kNotBuiltYet;
}

std::int32_t MergeBandW(const char *)
{
    return kNotBuiltYet;
}

std::int32_t MergeColors(const char *, std::uint32_t, std::uint32_t)
{
    return kNotBuiltYet;
}

std::int32_t MergePixels(const char *, std::uint32_t)
{
    return kNotBuiltYet;
}

} // extern "C"
