// Helpers for the bitmap fuzz targets: a failed check aborts (the fuzzer's
// finding), and an in-memory file gives the exported functions a path.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace zel::test {

inline void check(bool condition)
{
    if (!condition)
        std::abort();
}

// An in-memory file with a path that open() accepts.
class MemoryFile
{
public:
    explicit MemoryFile(const std::vector<std::uint8_t> &content)
        : descriptor_(memfd_create("bitmap", MFD_CLOEXEC))
    {
        check(descriptor_ >= 0);
        check(write(descriptor_, content.data(), content.size()) == static_cast<ssize_t>(content.size()));
        path_ = "/proc/self/fd/" + std::to_string(descriptor_);
    }
    ~MemoryFile() { close(descriptor_); }
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    const char *path() const { return path_.c_str(); }
    std::vector<std::uint8_t> content() const
    {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(lseek(descriptor_, 0, SEEK_END)));
        check(pread(descriptor_, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()));
        return bytes;
    }

private:
    int descriptor_;
    std::string path_;
};

} // namespace zel::test
