/*
 * Puts every library buffer behind one process-wide size limit, held in an atomic so a test can
 * set it while other threads check it.
 */
#include "allocation.h"

#include <atomic>
#include <new>

namespace kvbmp {

namespace {

std::atomic<std::uint64_t> allocationLimit{0};

} // namespace

void checkAllocation(std::uint64_t size)
{
    const std::uint64_t limit = allocationLimit.load();
    // The max_size test keeps a 64-bit size from being cut down by the size_t cast below.
    if ((limit != 0 && size > limit) || size > std::vector<std::uint8_t>().max_size())
        throw std::bad_alloc();
}

std::vector<std::uint8_t> allocateZeroed(std::uint64_t size)
{
    checkAllocation(size);
    return std::vector<std::uint8_t>(static_cast<std::size_t>(size));
}

void setAllocationLimit(std::uint64_t bytes)
{
    allocationLimit.store(bytes);
}

} // namespace kvbmp
