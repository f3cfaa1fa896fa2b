// Logo files: read whole as raw bytes, and found in the program's Logo folder.
#pragma once

#include "link/bytes.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace zel {

// The largest logo the printer's logo commands can carry: a two-colour logo
// definition (1D 84 02 x y) of 255 bytes across and 255 x 8 rows per plane,
// with its 5-byte head. A logo file is read whole before its first byte is
// sent, so this also bounds the memory one download takes.
inline constexpr std::uint64_t maxLogoFileBytes = 5 + 2ull * 255 * 255 * 8;

// A logo file read whole, or why it could not be.
struct LogoFileContents
{
    Bytes data;
    // The system's error number; 0 when `data` holds the whole file. A
    // folder is EISDIR, any other file that is not a regular one EINVAL.
    int error = 0;
    // The file holds more than maxLogoFileBytes; nothing was kept.
    bool tooLarge = false;

    bool read() const { return error == 0 && !tooLarge; }
    // The file or a folder of its path does not exist.
    bool missing() const;
};

// Reads the file at `path` as raw bytes. A named pipe or a device is refused
// without waiting for a writer or for data.
LogoFileContents readLogoFile(const std::string &path);

// The file `name` in the Logo folder of `programFolder`, the folder and the
// name each looked up exactly, then without regard to case; empty when
// either is missing.
std::filesystem::path findLogoFile(const std::filesystem::path &programFolder, const std::string &name);

// The same as a path to open, or the exact spelling under "Logo" when it is
// missing, so a box can name the file that was expected.
std::string logoFilePath(const std::filesystem::path &programFolder, const std::string &name);

} // namespace zel
