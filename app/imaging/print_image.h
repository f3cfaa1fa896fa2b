// "Print Image": a side image file printed on the receipt station as 24-dot
// bit-image bands, turned by 90 degrees clockwise.
#pragma once

#include "link/bytes.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zel::imaging {

// A grey value below this prints a dot.
inline constexpr unsigned char printDarknessLimit = 100;

struct PrintImageJob
{
    enum class Outcome { Ready, NoScan, Unreadable };
    Outcome outcome = Outcome::NoScan;
    std::vector<zel::Bytes> strings; // one write each, in order
    std::string reason;              // why an unreadable bitmap cannot be printed
};

// The strings that print a bitmap file of our grey format: initialise, select
// the receipt station, one band per 24 picture columns, feed and cut.
PrintImageJob printImageJob(std::string_view bitmapFile);

// The same for the file of that name; NoScan when there is none.
PrintImageJob printImageFile(const std::filesystem::path &bitmapFile);

} // namespace zel::imaging
