/*
 * Builds 8-bit grey BMP files in memory: greyBitmapPrefix writes the header and palette, then
 * appendBitmapRows adds pixel rows in the chosen order, all at once or in batches; greyBitmap does
 * both in one call.
 */
#include "grey_bitmap.h"

namespace zel::imaging {
namespace {

// Lowest byte first: value 0x1234 with size 4 gives 34 12 00 00.
void putLittleEndian(std::string &out, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

std::uint32_t readLittleEndian(std::string_view data, std::size_t position, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(data[position + i]);
    return value;
}

std::string SetMyColortable()
{
    std::string palette;
    palette.reserve(greyPaletteSize);
    for (int i = 0; i < 256; ++i) {
        const char grey = static_cast<char>(i);
        // Four bytes per entry, so the 256 entries fill the reserved 1024 bytes.
        palette += {grey, grey, grey, '\0'};
    }
    return palette;
}

std::string greyBitmapPrefix(std::uint32_t width, std::uint32_t length)
{
    const std::uint64_t imageSize = std::uint64_t(width) * length;
    std::string header = "BM";
    // File size: for 3 x 2 pixels, 6 + 1078 = 1084.
    putLittleEndian(header, imageSize + bitmapPixelOffset, 4);
    putLittleEndian(header, 0, 4);
    putLittleEndian(header, bitmapPixelOffset, 4);
    putLittleEndian(header, 40, 4);
    putLittleEndian(header, width, 4);
    putLittleEndian(header, length, 4);
    putLittleEndian(header, 1, 2);
    putLittleEndian(header, 8, 2);
    putLittleEndian(header, 0, 4);
    putLittleEndian(header, imageSize, 4);
    // Horizontal and vertical resolution and both colour counts, left zero.
    header.append(16, '\0');
    return header + SetMyColortable();
}

void appendBitmapRows(std::string &out, std::string_view pixels, std::uint32_t width, std::uint32_t length,
                      RowOrder order, std::uint32_t first, std::uint32_t count)
{
    for (std::uint32_t i = first; i < first + count; ++i) {
        // Upright reads the source from its last row: with length 3, stored row 0 is image row 2.
        // UpsideDown takes the same branches as Turned here but keeps each row's bytes in order.
        const std::uint32_t row = order == RowOrder::Upright ? length - 1 - i : i;
        const std::string_view bytes = pixels.substr(std::size_t(row) * width, width);
        if (order == RowOrder::Turned)
            out.append(bytes.rbegin(), bytes.rend());
        else
            out.append(bytes);
    }
}

std::string greyBitmap(std::string_view pixels, std::uint32_t width, std::uint32_t length, RowOrder order)
{
    std::string file = greyBitmapPrefix(width, length);
    file.reserve(file.size() + pixels.size());
    appendBitmapRows(file, pixels, width, length, order, 0, length);
    return file;
}

} // namespace zel::imaging
