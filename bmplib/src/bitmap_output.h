// Writing a new bitmap file from an input bitmap: the size of the result,
// checked against what the header fields can hold, its headers, and a
// buffered writer that remembers a failed write.
#pragma once

#include "bitmap_view.h"
#include "file_access.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvbmp {

// The shape of a bitmap about to be written: headers, `paletteEntries`
// palette entries, then the rows.
struct OutputLayout
{
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    unsigned bitsPerPixel = 0;
    unsigned paletteEntries = 0;

    std::uint64_t stride() const { return rowStride(width, bitsPerPixel); }
    std::uint64_t pixelOffset() const { return kHeadersSize + 4 * std::uint64_t{paletteEntries}; }
    std::uint64_t imageSize() const { return stride() * height; }
    std::uint64_t fileSize() const { return pixelOffset() + imageSize(); }

    // Whether the width and height are counts readers accept and the file
    // size fits its 32-bit field. Both sides are at most 2^31, so the
    // products above cannot wrap.
    bool fitsHeader() const
    {
        return width <= 0x7FFFFFFFu && height <= 0x7FFFFFFFu && fileSize() <= 0xFFFFFFFFu;
    }
};

// The file header, the input's information header with the layout's width,
// height, bit depth and image size, and room for the palette (all zero): the
// caller fills the palette and any field it writes differently.
std::vector<std::uint8_t> headersFor(const BitmapView &input, const OutputLayout &layout);

// Collects small pieces into larger writes. Once a write failed, later ones
// are skipped and finish() answers false.
class BufferedOutput
{
public:
    // `totalBytes` is what the caller means to write; small files get a small buffer.
    BufferedOutput(File &file, std::uint64_t totalBytes);

    void append(const std::uint8_t *bytes, std::size_t count);
    void appendZeros(std::uint64_t count);
    // Writes what is left and closes the file; true when every byte was written.
    bool finish();

private:
    void flush();

    File &file_;
    std::vector<std::uint8_t> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};

} // namespace kvbmp
