// Scoped use of the file layer's test seams: each guard sets its fault or hook
// and lifts it however the test leaves.
#pragma once

#include "file_access.h"

#include <cstdint>
#include <unistd.h>
#include <utility>

namespace zel::test {

// A write-back run that would write the byte at `offset` fails.
struct WriteBackFault
{
    explicit WriteBackFault(std::uint64_t offset) { kvbmp::setWriteBackFault(offset); }
    ~WriteBackFault() { kvbmp::setWriteBackFault(kvbmp::kNoWriteBackFault); }
    WriteBackFault(const WriteBackFault &) = delete;
    WriteBackFault &operator=(const WriteBackFault &) = delete;
};

// Runs `hook` each time the write-back looks at the file.
struct ScopedReadBackHook
{
    explicit ScopedReadBackHook(kvbmp::ReadBackHook hook) { kvbmp::setReadBackHook(std::move(hook)); }
    ~ScopedReadBackHook() { kvbmp::setReadBackHook({}); }
    ScopedReadBackHook(const ScopedReadBackHook &) = delete;
    ScopedReadBackHook &operator=(const ScopedReadBackHook &) = delete;
};

// Before the write-back's look at `offset` (a block's start, or the view's
// size for its last look), cuts the file to `length` bytes, as a writer that
// ignores the library's lock could.
inline kvbmp::ReadBackHook cutFileAt(std::uint64_t offset, std::uint64_t length)
{
    return [offset, length](int descriptor, std::uint64_t lookAt) {
        return lookAt != offset || ::ftruncate(descriptor, static_cast<off_t>(length)) == 0;
    };
}

// The look at `offset` fails as a read error would.
inline kvbmp::ReadBackHook failLookAt(std::uint64_t offset)
{
    return [offset](int, std::uint64_t lookAt) { return lookAt != offset; };
}

// Every close of a file reports an I/O error.
struct CloseFault
{
    CloseFault() { kvbmp::setCloseFault(true); }
    ~CloseFault() { kvbmp::setCloseFault(false); }
    CloseFault(const CloseFault &) = delete;
    CloseFault &operator=(const CloseFault &) = delete;
};

} // namespace zel::test
