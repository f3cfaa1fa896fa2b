// Fuzz target: any bytes as the input file of Convert24to8Bits.
#include "reduction_checks.h"

#include <cstddef>
#include <cstdint>

namespace {

// Longer inputs only make slower runs of the same paths.
constexpr std::size_t kLongestInput = 64 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > kLongestInput)
        return 0;
    reduction_checks::convertAndCheck(reduction_checks::Bytes(data, data + size));
    return 0;
}
