// "Print Image": a side image file printed on the receipt station as 24-dot
// bit-image bands, turned by 90 degrees clockwise.
#pragma once

#include "link/bytes.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace zel::imaging {

// A grey value below this prints a dot.
inline constexpr unsigned char printDarknessLimit = 100;

// The strings that print a bitmap file of our grey format: initialise, select
// the receipt station, one band per 24 picture columns, feed and cut. Each is
// made when asked for, so a large picture goes out piece by piece.
class PrintImageJob
{
public:
    enum class Outcome { Ready, NoScan, Unreadable };

    PrintImageJob() = default;
    static PrintImageJob unreadable(std::string reason);
    // A file whose header was checked: width x height pixels from the file's
    // pixel offset on.
    static PrintImageJob ready(std::string bitmapFile, std::uint32_t width, std::uint32_t height);

    Outcome outcome() const { return outcome_; }
    // Why an unreadable bitmap cannot be printed.
    const std::string &reason() const { return reason_; }

    // The strings to send, one write each, in order; none unless Ready.
    std::size_t stringCount() const;
    zel::Bytes string(std::size_t index) const;
    std::vector<zel::Bytes> strings() const;

private:
    zel::Bytes band(std::uint32_t number) const;

    Outcome outcome_ = Outcome::NoScan;
    std::string reason_;
    std::string bitmap_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

// The job for the bytes of a bitmap file.
PrintImageJob printImageJob(std::string bitmapFile);

// The same for the file of that name, calling betweenPieces after each
// megabyte read; NoScan when there is none.
PrintImageJob printImageFile(const std::filesystem::path &bitmapFile,
                             const std::function<void()> &betweenPieces = {});

} // namespace zel::imaging
