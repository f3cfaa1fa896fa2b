// Reduction of a 24-bit picture to 8 bits. Not built yet: answers kNotBuiltYet.
#include "KvBmp.h"
#include "result_codes.h"

using namespace kvbmp;

extern "C" {

std::int32_t Convert24to8Bits(const char *, const char *)
{
    return kNotBuiltYet;
}

} // extern "C"
