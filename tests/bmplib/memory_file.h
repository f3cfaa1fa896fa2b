// A file held in memory (memfd) with a path the library can open, for fuzz
// targets that call the exports without touching the disk.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace zel::test {

class MemoryFile
{
public:
    explicit MemoryFile(const std::vector<std::uint8_t> &content)
        : descriptor_(memfd_create("bitmap", MFD_CLOEXEC))
    {
        if (descriptor_ < 0 ||
            write(descriptor_, content.data(), content.size()) != static_cast<ssize_t>(content.size()))
            std::abort();
        path_ = "/proc/self/fd/" + std::to_string(descriptor_);
    }
    ~MemoryFile() { close(descriptor_); }
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    const char *path() const { return path_.c_str(); }
    std::vector<std::uint8_t> content() const
    {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(lseek(descriptor_, 0, SEEK_END)));
        if (pread(descriptor_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
            std::abort();
        return bytes;
    }

private:
    int descriptor_;
    std::string path_;
};

} // namespace zel::test
