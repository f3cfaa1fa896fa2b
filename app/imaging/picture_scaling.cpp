#include "picture_scaling.h"

#include "grey_bitmap.h"

#include <algorithm>

namespace zel::imaging {

AreaScaler::AreaScaler(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t targetWidth,
                       std::uint32_t targetHeight, RowSink onRow)
    : targetWidth_(targetWidth), area_(std::uint64_t(sourceWidth) * sourceHeight), onRow_(std::move(onRow)),
      columns_(overlaps(sourceWidth, targetWidth)), rows_(overlaps(sourceHeight, targetHeight)),
      rowSums_(targetWidth), out_(targetWidth)
{}

std::vector<AreaScaler::Overlap> AreaScaler::overlaps(std::uint32_t sourceSize, std::uint32_t targetSize)
{
    // Source pixel i spans [i T, (i + 1) T) and target pixel j spans
    // [j S, (j + 1) S) of a length of S x T, so every overlap is whole.
    std::vector<Overlap> result;
    result.reserve(std::size_t(sourceSize) + targetSize);
    std::uint64_t position = 0;
    for (std::uint32_t i = 0, j = 0; i < sourceSize && j < targetSize;) {
        const std::uint64_t sourceEnd = std::uint64_t(i + 1) * targetSize;
        const std::uint64_t targetEnd = std::uint64_t(j + 1) * sourceSize;
        const std::uint64_t end = std::min(sourceEnd, targetEnd);
        result.push_back({i, j, end - position});
        position = end;
        if (sourceEnd == end)
            ++i;
        if (targetEnd == end)
            ++j;
    }
    return result;
}

void AreaScaler::addRow(const std::uint8_t *pixels)
{
    // Plain pointers in the loops that run for every pixel.
    std::uint64_t *rowSums = rowSums_.data();
    std::fill(rowSums, rowSums + targetWidth_, 0);
    const Overlap *column = columns_.data();
    for (const Overlap *end = column + columns_.size(); column != end; ++column)
        rowSums[column->target] += pixels[column->source] * column->length;
    for (; nextRowOverlap_ < rows_.size() && rows_[nextRowOverlap_].source == sourceRow_; ++nextRowOverlap_) {
        const Overlap &row = rows_[nextRowOverlap_];
        while (firstOpenRow_ + open_.size() <= row.target)
            open_.emplace_back(targetWidth_, 0);
        std::uint64_t *sums = open_[row.target - firstOpenRow_].data();
        for (std::uint32_t x = 0; x < targetWidth_; ++x)
            sums[x] += rowSums[x] * row.length;
    }
    ++sourceRow_;
    // A target row is complete once no later source row reaches it.
    const std::uint32_t nextTarget = nextRowOverlap_ < rows_.size()
                                         ? rows_[nextRowOverlap_].target
                                         : firstOpenRow_ + std::uint32_t(open_.size());
    while (!open_.empty() && firstOpenRow_ < nextTarget)
        emitRow(firstOpenRow_);
}

void AreaScaler::emitRow(std::uint32_t target)
{
    const std::uint64_t *sums = open_.front().data();
    std::uint8_t *out = out_.data();
    // The mean rounded half up, in whole numbers: a rounded reciprocal of the
    // area puts some exact halves a hair below and shows them a level low.
    // One division for each pixel of the box, not of the picture.
    const std::uint64_t twiceArea = 2 * area_;
    for (std::uint32_t x = 0; x < targetWidth_; ++x)
        out[x] = static_cast<std::uint8_t>((2 * sums[x] + area_) / twiceArea);
    onRow_(target, out);
    open_.erase(open_.begin());
    ++firstOpenRow_;
}

std::optional<EightBitBitmap> eightBitBitmapLayout(std::string_view head)
{
    constexpr std::size_t fileHeader = 14;
    if (head.size() < fileHeader + 40 || head.substr(0, 2) != "BM")
        return std::nullopt;
    const std::uint32_t infoSize = readLittleEndian(head, 14, 4);
    const auto width = std::int32_t(readLittleEndian(head, 18, 4));
    const auto height = std::int32_t(readLittleEndian(head, 22, 4));
    const std::uint32_t planes = readLittleEndian(head, 26, 2);
    const std::uint32_t bitsPerPixel = readLittleEndian(head, 28, 2);
    const std::uint32_t compression = readLittleEndian(head, 30, 4);
    const std::uint32_t coloursUsed = readLittleEndian(head, 46, 4);
    const std::uint32_t colours = coloursUsed == 0 ? 256 : coloursUsed;
    if (infoSize < 40 || planes != 1 || bitsPerPixel != 8 || compression != 0 || width <= 0 || height == 0 ||
        height == INT32_MIN || colours > 256)
        return std::nullopt;
    const std::size_t palette = fileHeader + infoSize;
    if (head.size() < palette + 4 * std::size_t(colours))
        return std::nullopt;

    EightBitBitmap layout;
    layout.width = std::uint32_t(width);
    layout.height = std::uint32_t(height < 0 ? -height : height);
    layout.bottomUp = height > 0;
    layout.pixelOffset = readLittleEndian(head, 10, 4);
    layout.stride = (layout.width + 3) / 4 * 4;
    for (std::uint32_t i = 0; i < colours; ++i) {
        const auto blue = static_cast<unsigned char>(head[palette + 4 * i]);
        const auto green = static_cast<unsigned char>(head[palette + 4 * i + 1]);
        const auto red = static_cast<unsigned char>(head[palette + 4 * i + 2]);
        // The weights by which Qt and the screen turn a colour into grey.
        layout.grey[i] = static_cast<std::uint8_t>((red * 11 + green * 16 + blue * 5) / 32);
        layout.greyIsIndex = layout.greyIsIndex && layout.grey[i] == i && red == green && green == blue;
    }
    layout.greyIsIndex = layout.greyIsIndex && colours == 256;
    return layout;
}

} // namespace zel::imaging
