/*
 * Reads and checks BMP headers and gives pixel and palette access over a file's bytes.
 * checkHeaders works on the headers alone to find where the picture ends, so the caller can map no
 * further; parse runs the same checks over the mapped bytes and keeps the span. Pixels are 1, 4 or
 * 8-bit palette indices packed from the high bits, or 24-bit triples with blue first.
 */
#include "bitmap_view.h"

#include "KvBmp.h"

namespace kvbmp {

// Byte 0 is least significant: bytes 36 04 00 00 give 0x436, 1078.
std::uint32_t readLittleEndian32(const std::uint8_t *at)
{
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
           std::uint32_t{at[3]} << 24;
}

std::uint16_t readLittleEndian16(const std::uint8_t *at)
{
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

void writeLittleEndian32(std::uint8_t *at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void writeLittleEndian16(std::uint8_t *at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

std::uint32_t readPixel(const std::uint8_t *row, std::uint64_t x, unsigned bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1:
        // Pixel 0 is bit 7 of byte 0; x = 10 reads byte 1 shifted right by 5.
        return (row[x / 8] >> (7 - x % 8)) & 1u;
    case 4:
        // Even x is the high nibble: x = 3 is the low nibble of byte 1.
        return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0x0Fu;
    case 8:
        return row[x];
    // Every other depth lands here and is read as three bytes from 3x.
    default: {
        const std::uint8_t *at = row + 3 * x;
        return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16;
    }
    }
}

void writePixel(std::uint8_t *row, std::uint64_t x, unsigned bitsPerPixel, std::uint32_t value)
{
    switch (bitsPerPixel) {
    case 1: {
        const auto bit = static_cast<std::uint8_t>(0x80u >> (x % 8));
        // Only the pixel's own bit changes; its neighbours in the byte stay.
        row[x / 8] = static_cast<std::uint8_t>((value & 1u) != 0 ? row[x / 8] | bit : row[x / 8] & ~bit);
        break;
    }
    case 4: {
        std::uint8_t &byte = row[x / 2];
        byte = x % 2 == 0 ? static_cast<std::uint8_t>((byte & 0x0F) | (value & 0x0F) << 4)
                          : static_cast<std::uint8_t>((byte & 0xF0) | (value & 0x0F));
        break;
    }
    case 8:
        row[x] = static_cast<std::uint8_t>(value);
        break;
    default: {
        std::uint8_t *at = row + 3 * x;
        at[0] = static_cast<std::uint8_t>(value);
        at[1] = static_cast<std::uint8_t>(value >> 8);
        at[2] = static_cast<std::uint8_t>(value >> 16);
        break;
    }
    }
}

namespace {

bool depthFits(unsigned bitsPerPixel, BitmapKind kind)
{
    const bool palette = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8;
    switch (kind) {
    case BitmapKind::Palette:
        return palette;
    case BitmapKind::TrueColour:
        return bitsPerPixel == 24;
    case BitmapKind::Any:
        return palette || bitsPerPixel == 24;
    }
    // Reached only for a kind outside the three listed.
    return false;
}

} // namespace

std::int32_t BitmapView::parse(std::span<std::uint8_t> file, BitmapKind kind, BitmapView &view)
{
    // Reset first, so a failed parse leaves an empty view.
    view = BitmapView();
    const std::int32_t result = readHeaders(file, file.size(), kind, view);
    if (result == KVBMP_DONE)
        view.file_ = file;
    return result;
}

std::int32_t BitmapView::checkHeaders(std::span<const std::uint8_t> start, std::uint64_t fileSize,
                                      BitmapKind kind, std::uint64_t *pictureEnd)
{
    BitmapView layout;
    const std::int32_t result = readHeaders(start, fileSize, kind, layout);
    if (result == KVBMP_DONE && pictureEnd != nullptr)
        *pictureEnd = layout.pixelOffset_ + layout.stride_ * layout.height_;
    return result;
}

std::int32_t BitmapView::readHeaders(std::span<const std::uint8_t> start, std::uint64_t fileSize,
                                     BitmapKind kind, BitmapView &layout)
{
    // Anything shorter than the headers or without 'BM' is refused.
    if (start.size() < kHeadersSize || start[0] != 'B' || start[1] != 'M')
        return KVBMP_NOT_USABLE;
    const std::uint8_t *header = start.data();
    const std::uint32_t pixelOffset = readLittleEndian32(header + field::kPixelOffset);
    const std::uint32_t width = readLittleEndian32(header + field::kWidth);
    const std::uint32_t height = readLittleEndian32(header + field::kHeight);
    const unsigned bitsPerPixel = readLittleEndian16(header + field::kBitsPerPixel);
    // Only the one information header size, no compression, and a depth the kind allows.
    if (readLittleEndian32(header + field::kInfoSize) != kInfoHeaderSize ||
        readLittleEndian32(header + field::kCompression) != 0 || !depthFits(bitsPerPixel, kind))
        return KVBMP_NOT_USABLE;
    // A height above 2^31 is a top-down picture in other writers' eyes; such
    // widths cannot be meant either.
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return KVBMP_NOT_USABLE;
    // The palette must end at or before the pixel offset.
    const std::uint64_t paletteEnd = kHeadersSize + std::uint64_t{4} * paletteSizeFor(bitsPerPixel);
    const std::uint64_t stride = rowStride(width, bitsPerPixel);
    // width and height are below 2^31 and stride below 2^34, so this cannot wrap.
    const std::uint64_t pixelEnd = pixelOffset + stride * height;
    // The rows are checked against the real file size; the file size field is not read.
    if (paletteEnd > pixelOffset || pixelEnd > fileSize)
        return KVBMP_NOT_USABLE;
    layout.width_ = width;
    layout.height_ = height;
    layout.bitsPerPixel_ = bitsPerPixel;
    layout.stride_ = stride;
    layout.pixelOffset_ = pixelOffset;
    return KVBMP_DONE;
}

Colour BitmapView::colourAt(std::uint32_t x, std::uint32_t y) const
{
    const std::uint32_t value = pixel(x, y);
    // The 24-bit value holds blue in its low byte, then green, then red.
    if (bitsPerPixel_ == 24)
        return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                static_cast<std::uint8_t>(value >> 16)};
    return paletteEntry(value).colour;
}

void BitmapView::setColourAt(std::uint32_t x, std::uint32_t y, Colour colour)
{
    setPixel(x, y, colourKey(colour));
}

PaletteEntry BitmapView::paletteEntry(unsigned index) const
{
    // Each entry is 4 bytes from kPalette: blue, green, red, then a fourth byte kept as mark.
    const std::uint8_t *at = file_.data() + field::kPalette + 4 * std::size_t{index};
    return {{at[0], at[1], at[2]}, at[3]};
}

void BitmapView::setPaletteEntry(unsigned index, PaletteEntry entry)
{
    std::uint8_t *at = file_.data() + field::kPalette + 4 * std::size_t{index};
    at[0] = entry.colour.blue;
    at[1] = entry.colour.green;
    at[2] = entry.colour.red;
    at[3] = entry.mark;
}

void BitmapView::clearColourCounts()
{
    // In the BMP format 0 in these fields means the whole palette counts.
    writeLittleEndian32(file_.data() + field::kColoursUsed, 0);
    writeLittleEndian32(file_.data() + field::kImportantColours, 0);
}

// Marks each palette index some pixel uses; at 8 bits the byte is the index, so readPixel is
// skipped.
std::array<bool, 256> usedIndices(const BitmapView &bitmap)
{
    std::array<bool, 256> used{};
    const unsigned bits = bitmap.bitsPerPixel();
    for (std::uint32_t y = 0; y < bitmap.height(); ++y) {
        const std::uint8_t *row = bitmap.row(y);
        for (std::uint32_t x = 0; x < bitmap.width(); ++x)
            used[bits == 8 ? row[x] : readPixel(row, x, bits)] = true;
    }
    return used;
}

} // namespace kvbmp
