// The one place that decides whether a file is a bitmap the library works on,
// and the pixel and palette access every function uses afterwards.
#pragma once

#include "KvBmp.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kvbmp {

struct Colour
{
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    friend bool operator==(const Colour &, const Colour &) = default;
};

inline constexpr Colour kWhite{255, 255, 255};
inline constexpr Colour kBlack{0, 0, 0};
inline constexpr Colour kRed{0, 0, 255};
inline constexpr Colour kBlue{255, 0, 0};

// Colour words carry blue in bits 24-31, green in 16-23 and red in 8-15.
inline Colour colourFromWord(std::uint32_t word)
{
    return {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
            static_cast<std::uint8_t>(word >> 8)};
}

inline std::uint32_t wordFromColour(Colour colour)
{
    return std::uint32_t{colour.blue} << 24 | std::uint32_t{colour.green} << 16 |
           std::uint32_t{colour.red} << 8;
}

// A colour as a 24-bit pixel stores it, blue | green << 8 | red << 16; also
// the key of a colour in the library's tables.
inline std::uint32_t colourKey(Colour colour)
{
    return std::uint32_t{colour.blue} | std::uint32_t{colour.green} << 8 | std::uint32_t{colour.red} << 16;
}

struct PaletteEntry
{
    Colour colour;
    // 1 when a colour swap wrote the entry; any other value counts as unmarked.
    std::uint8_t mark = 0;
    bool marked() const { return mark == 1; }
};

// Which bit depths a function works on.
enum class BitmapKind {
    Palette,    // 1, 4 or 8 bits per pixel
    TrueColour, // 24 bits per pixel
    Any,        // 1, 4, 8 or 24
};

// Header offsets of the fields functions copy or write.
namespace field {
inline constexpr std::size_t kFileSize = 2;
inline constexpr std::size_t kReserved = 6;
inline constexpr std::size_t kPixelOffset = 10;
inline constexpr std::size_t kInfoSize = 14;
inline constexpr std::size_t kWidth = 18;
inline constexpr std::size_t kHeight = 22;
inline constexpr std::size_t kPlanes = 26;
inline constexpr std::size_t kBitsPerPixel = 28;
inline constexpr std::size_t kCompression = 30;
inline constexpr std::size_t kImageSize = 34;
inline constexpr std::size_t kColoursUsed = 46;
inline constexpr std::size_t kImportantColours = 50;
inline constexpr std::size_t kPalette = 54;
} // namespace field

inline constexpr std::size_t kHeadersSize = 54;
inline constexpr std::uint32_t kInfoHeaderSize = 40;

// Bytes per stored row: rows are padded to a multiple of 4 bytes.
inline std::uint64_t rowStride(std::uint64_t width, unsigned bitsPerPixel)
{
    return ((width * bitsPerPixel + 31) & ~std::uint64_t{31}) / 8;
}

// 2, 16 or 256 for 1, 4 or 8 bits per pixel; 0 for 24.
inline unsigned paletteSizeFor(unsigned bitsPerPixel)
{
    return bitsPerPixel <= 8 ? 1u << bitsPerPixel : 0u;
}

// Pixel x of a stored row. For 1, 4 and 8 bits the value is the palette index;
// for 24 bits it is blue | green << 8 | red << 16 as stored.
std::uint32_t readPixel(const std::uint8_t *row, std::uint64_t x, unsigned bitsPerPixel);
// Writes pixel x, leaving the other pixels that share its byte unchanged.
void writePixel(std::uint8_t *row, std::uint64_t x, unsigned bitsPerPixel, std::uint32_t value);

std::uint32_t readLittleEndian32(const std::uint8_t *at);
std::uint16_t readLittleEndian16(const std::uint8_t *at);
void writeLittleEndian32(std::uint8_t *at, std::uint32_t value);
void writeLittleEndian16(std::uint8_t *at, std::uint16_t value);

// A checked bitmap over the bytes of a file. parse() accepts only an
// uncompressed bottom-up bitmap with the 40-byte information header whose
// palette and pixel rows lie wholly inside the bytes; after that every
// accessor stays in bounds for coordinates below width() and height().
class BitmapView
{
public:
    // KVBMP_DONE, or KVBMP_NOT_USABLE with the view left empty.
    static std::int32_t parse(std::span<std::uint8_t> file, BitmapKind kind, BitmapView &view);

    // The same answer as parse() for a file of `fileSize` bytes that begins
    // with `start`, from its headers alone. On KVBMP_DONE `pictureEnd`, when
    // given, is where the pixel rows end: parse() needs no byte beyond it.
    static std::int32_t checkHeaders(std::span<const std::uint8_t> start, std::uint64_t fileSize,
                                     BitmapKind kind, std::uint64_t *pictureEnd = nullptr);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    unsigned bitsPerPixel() const { return bitsPerPixel_; }
    std::uint64_t stride() const { return stride_; }
    std::uint64_t pixelCount() const { return std::uint64_t{width_} * height_; }
    std::uint32_t pixelOffset() const { return pixelOffset_; }

    // Row y in stored order: row 0 is the bottom row of the picture.
    std::uint8_t *row(std::uint32_t y) { return file_.data() + pixelOffset_ + y * stride_; }
    const std::uint8_t *row(std::uint32_t y) const { return file_.data() + pixelOffset_ + y * stride_; }

    // Palette index (1, 4, 8 bits) or stored 24-bit value of pixel x of row y.
    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) const
    {
        return readPixel(row(y), x, bitsPerPixel_);
    }
    void setPixel(std::uint32_t x, std::uint32_t y, std::uint32_t value)
    {
        writePixel(row(y), x, bitsPerPixel_, value);
    }
    // The colour a pixel shows, through the palette where there is one.
    Colour colourAt(std::uint32_t x, std::uint32_t y) const;
    void setColourAt(std::uint32_t x, std::uint32_t y, Colour colour); // 24 bits only

    // 2, 16 or 256 entries, whatever the colours-used field says; 0 for 24 bits.
    unsigned paletteSize() const { return paletteSizeFor(bitsPerPixel_); }
    PaletteEntry paletteEntry(unsigned index) const;
    void setPaletteEntry(unsigned index, PaletteEntry entry);

    // Sets the colours-used and important-colours fields to 0.
    void clearColourCounts();

    // The whole file, headers included, for functions that copy header fields.
    std::span<std::uint8_t> file() { return file_; }
    std::span<const std::uint8_t> file() const { return file_; }

private:
    // checkHeaders(), keeping the geometry in `layout` when the answer is KVBMP_DONE.
    static std::int32_t readHeaders(std::span<const std::uint8_t> start, std::uint64_t fileSize,
                                    BitmapKind kind, BitmapView &layout);

    std::span<std::uint8_t> file_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    unsigned bitsPerPixel_ = 0;
    std::uint64_t stride_ = 0;
    std::uint32_t pixelOffset_ = 0;
};

// Which palette indices some pixel of a 1-, 4- or 8-bit bitmap uses.
std::array<bool, 256> usedIndices(const BitmapView &bitmap);

} // namespace kvbmp
