// Showing a grey picture at the size of its picture box without ever holding
// it whole: the bitmap file is read a band of rows at a time and each box
// pixel is the mean of the part of the picture it covers.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace zel::imaging {

// Scales a grey picture of sourceWidth x sourceHeight to targetWidth x
// targetHeight, taking the source rows one after another: each target pixel
// is the mean of the source area it covers, parts of pixels counted by the
// part covered, rounded to the nearest level and an exact half up. Each
// target row goes to `onRow` (its number in the order the rows are fed, and
// its pixels) as soon as it is complete.
class AreaScaler
{
public:
    using RowSink = std::function<void(std::uint32_t row, const std::uint8_t *pixels)>;

    // Every size at least 1; the source at most 2^54 pixels, so that the
    // sums of an area fit in 64 bits.
    AreaScaler(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t targetWidth,
               std::uint32_t targetHeight, RowSink onRow);

    // The next source row, sourceWidth pixels.
    void addRow(const std::uint8_t *pixels);

private:
    // A source index, a target index and the length of their overlap, in
    // units of 1 / (source size x target size) of the whole length.
    struct Overlap
    {
        std::uint32_t source;
        std::uint32_t target;
        std::uint64_t length;
    };
    static std::vector<Overlap> overlaps(std::uint32_t sourceSize, std::uint32_t targetSize);
    void emitRow(std::uint32_t target);

    std::uint32_t targetWidth_;
    std::uint64_t area_; // of one target pixel: sourceWidth x sourceHeight
    RowSink onRow_;
    std::vector<Overlap> columns_;
    std::vector<Overlap> rows_;
    std::size_t nextRowOverlap_ = 0;
    std::uint32_t sourceRow_ = 0;
    std::vector<std::uint64_t> rowSums_;
    // Target rows begun and not yet complete, from firstOpenRow_ on.
    std::vector<std::vector<std::uint64_t>> open_;
    std::uint32_t firstOpenRow_ = 0;
    std::vector<std::uint8_t> out_;
};

// Where the pixels of an uncompressed 8-bit bitmap file are, and the grey
// level of each palette entry.
struct EightBitBitmap
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool bottomUp = true;
    std::uint64_t pixelOffset = 0;
    std::uint32_t stride = 0; // bytes a row, padded to 4
    std::array<std::uint8_t, 256> grey{};
    bool greyIsIndex = true; // the palette is the grey ramp of the side image files
};

// Reads the layout from the first bytes of a file (header and palette); none
// when the file is not an uncompressed 8-bit bitmap.
std::optional<EightBitBitmap> eightBitBitmapLayout(std::string_view head);

} // namespace zel::imaging
