// Result codes shared by the exports, and the guard that keeps C++ exceptions
// from crossing the C boundary.
#pragma once

#include "KvBmp.h"

#include <cstdint>
#include <new>

namespace kvbmp {

// Runs an export's body; an exception (only std::bad_alloc is expected) becomes
// the given result instead of unwinding into a C caller.
template <typename Body> std::int32_t guarded(std::int32_t onException, Body body) noexcept
{
    try {
        return body();
    } catch (...) {
        return onException;
    }
}

} // namespace kvbmp
