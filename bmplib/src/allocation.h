// Buffers the library allocates for pixels and copies, behind one seam so a
// test can make memory run out and see the function's result code.
#pragma once

#include <cstdint>
#include <vector>

namespace kvbmp {

// `size` zero bytes. Throws std::bad_alloc when the memory is not there, the
// size does not fit this machine, or it passes the limit below.
std::vector<std::uint8_t> allocateZeroed(std::uint64_t size);

// Throws std::bad_alloc where allocateZeroed() would for `size` bytes, so
// buffers of other element types stay behind the same seam.
void checkAllocation(std::uint64_t size);

// Test seam: allocateZeroed() refuses more than `bytes` bytes; 0 lifts the limit.
void setAllocationLimit(std::uint64_t bytes);

} // namespace kvbmp
