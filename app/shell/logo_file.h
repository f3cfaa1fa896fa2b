// A logo file opened for reading as raw bytes, closed when it goes out of
// scope, with the system's error number when opening or reading failed.
#pragma once

#include "link/bytes.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace zel {

class LogoFile
{
public:
    // A folder counts as a file that cannot be read (EISDIR).
    explicit LogoFile(const std::string &path);
    ~LogoFile();
    LogoFile(const LogoFile &) = delete;
    LogoFile &operator=(const LogoFile &) = delete;

    // 0 while the file is open and every read got its bytes.
    int error() const { return error_; }
    // The file or a folder of its path does not exist.
    bool missing() const;
    std::uint64_t length() const { return length_; }

    // The next `count` bytes; a short read sets error() (EIO at an early end)
    // and returns what came.
    Bytes read(std::size_t count);
    void close();

private:
    int descriptor_ = -1;
    int error_ = 0;
    std::uint64_t length_ = 0;
};

// The file `name` in the Logo folder of `programFolder`, the folder and the
// name each looked up exactly, then without regard to case; empty when
// either is missing.
std::filesystem::path findLogoFile(const std::filesystem::path &programFolder, const std::string &name);

// The same as a path to open, or the exact spelling under "Logo" when it is
// missing, so a box can name the file that was expected.
std::string logoFilePath(const std::filesystem::path &programFolder, const std::string &name);

} // namespace zel
