// Prints a 1-bit bottom-up bitmap as 8-dot single-density bit-image bands:
// eight picture rows per band, top row first, a 0 pixel bit printing a dot.
#pragma once

#include "link/bytes.h"

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zel {

class PrinterLink;

// Columns the printer's band buffer holds.
inline constexpr int bandColumns = 651;

// Why a picture cannot be printed in bands.
struct BandPictureError
{
    std::string reason;
};

// One write per band: 1B 2A 00 nL nH, the width's column bytes, 1B 4A 10.
// Only the header fields at offsets 10 (pixel data), 18 (width), 22 (height)
// and 34 (image size) are read. The row stride is the image size over the
// height, or the padded row length when the image size is left 0. A picture
// wider than the band buffer, stored top-down, whose stride is shorter than
// a row, or whose rows lie past the end of the file is refused.
std::variant<std::vector<Bytes>, BandPictureError> monoBitmapBands(std::string_view file);

// Reads the file and sends its bands. Sends nothing and returns the reason
// when the file cannot be read or printed.
std::optional<std::string> PrintMonoBmp(PrinterLink &link, const std::filesystem::path &path);

} // namespace zel
