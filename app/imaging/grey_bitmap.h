// The 8-bit grey bitmaps made from a scan: a 54-byte header, a 1024-byte grey
// palette and rows of exactly width bytes, stored bottom-up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zel::imaging {

inline constexpr std::uint32_t bitmapHeaderSize = 54;
inline constexpr std::uint32_t greyPaletteSize = 1024;
inline constexpr std::uint32_t bitmapPixelOffset = bitmapHeaderSize + greyPaletteSize; // 1078

// The number of `size` bytes at `position`, least significant first, as a
// bitmap stores its fields.
std::uint32_t readLittleEndian(std::string_view data, std::size_t position, int size);

// 256 entries of blue, green, red, 0 with all three equal to the entry number.
std::string SetMyColortable();

// Header and palette of a grey bitmap of width x length pixels.
std::string greyBitmapPrefix(std::uint32_t width, std::uint32_t length);

// How the rows of the image go into the bitmap.
enum class RowOrder {
    Upright,    // last image row first: the bottom-up bitmap shows the picture as scanned
    Turned,     // first row first, each row reversed: the picture turned by 180 degrees
    UpsideDown, // first row first, unchanged: the test path's bitmap
};

// Appends `count` of the bitmap's stored rows from stored row `first` on,
// taken from width x length grey bytes whose rows run top to bottom.
void appendBitmapRows(std::string &out, std::string_view pixels, std::uint32_t width, std::uint32_t length,
                      RowOrder order, std::uint32_t first, std::uint32_t count);

// A complete bitmap file from width x length grey bytes, rows top to bottom.
std::string greyBitmap(std::string_view pixels, std::uint32_t width, std::uint32_t length, RowOrder order);

} // namespace zel::imaging
