/*
 * Builds BMP bytes from fields held in memory, so tests can produce well-formed and deliberately
 * altered pictures. The constructor sizes a zeroed palette and one 32-bit value per pixel; the
 * setters change palette entries, pixel values and header fields; bytes() then lays out both
 * headers, the written palette entries, the gap and the padded rows, all little-endian. Pixels are
 * packed to 1, 4, 8 or 24 bits only inside bytes(). The file also holds byte patch and read
 * helpers, whole-file read and write, and a temporary folder that removes itself.
 */
#include "bmp_builder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace zel::test {

namespace {

// Least significant byte first, as every BMP header field is stored.
void put32(std::string &out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

void put16(std::string &out, std::uint16_t value)
{
    out.push_back(static_cast<char>(value));
    out.push_back(static_cast<char>(value >> 8));
}

// The full palette for an indexed depth; 24 bits gets 0, so it has no palette and index() refuses
// every value.
unsigned fullPaletteSize(unsigned bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

} // namespace

// Red ends up in bits 8 to 15 and the low byte is always zero; for example, kBmpRed gives
// 0x0000FF00.
std::uint32_t colourWord(Bgr colour)
{
    return std::uint32_t{colour.blue} << 24 | std::uint32_t{colour.green} << 16 |
           std::uint32_t{colour.red} << 8;
}

// paletteWritten_ starts at the full palette size, so a palette is written whole unless
// shortPalette is called; every pixel starts at value 0.
BmpBuilder::BmpBuilder(std::uint32_t width, std::uint32_t height, unsigned bitsPerPixel)
    : width_(width), height_(height), bitsPerPixel_(bitsPerPixel),
      palette_(4 * std::size_t{fullPaletteSize(bitsPerPixel)}),
      paletteWritten_(fullPaletteSize(bitsPerPixel)), pixels_(std::size_t{width} * height)
{
    if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24)
        throw std::invalid_argument("BmpBuilder makes 1, 4, 8 and 24 bits per pixel");
}

BmpBuilder &BmpBuilder::entry(unsigned index, Bgr colour, std::uint8_t mark)
{
    // at() throws std::out_of_range for an entry past the palette, which means any entry at all
    // for 24 bits.
    palette_.at(4 * index + 0) = colour.blue;
    palette_.at(4 * index + 1) = colour.green;
    palette_.at(4 * index + 2) = colour.red;
    palette_.at(4 * index + 3) = mark;
    return *this;
}

BmpBuilder &BmpBuilder::palette(const std::vector<Bgr> &colours)
{
    for (unsigned i = 0; i < colours.size(); ++i)
        entry(i, colours[i]);
    return *this;
}

BmpBuilder &BmpBuilder::shortPalette(unsigned count)
{
    // Sets coloursUsed_ as well, so the header declares the shorter palette; a later coloursUsed()
    // call overrides that value.
    paletteWritten_ = count;
    coloursUsed_ = count;
    return *this;
}

BmpBuilder &BmpBuilder::gap(std::uint32_t bytes)
{
    gap_ = bytes;
    return *this;
}

BmpBuilder &BmpBuilder::coloursUsed(std::uint32_t used, std::uint32_t important)
{
    coloursUsed_ = used;
    importantColours_ = important;
    return *this;
}

BmpBuilder &BmpBuilder::index(std::uint32_t x, std::uint32_t row, unsigned paletteIndex)
{
    // The range is checked against the full palette, not a shortened one, so a pixel may name an
    // entry that bytes() does not write.
    if (bitsPerPixel_ == 24 || paletteIndex >= fullPaletteSize(bitsPerPixel_))
        throw std::invalid_argument("palette index out of range");
    pixels_.at(std::size_t{row} * width_ + x) = paletteIndex;
    return *this;
}

BmpBuilder &BmpBuilder::colour(std::uint32_t x, std::uint32_t row, Bgr colour)
{
    if (bitsPerPixel_ != 24)
        throw std::invalid_argument("colour pixels need 24 bits per pixel");
    // Stored with blue in the low byte, which is the order bytes() writes the three bytes of a
    // 24-bit pixel.
    pixels_.at(std::size_t{row} * width_ + x) =
        std::uint32_t{colour.blue} | std::uint32_t{colour.green} << 8 | std::uint32_t{colour.red} << 16;
    return *this;
}

BmpBuilder &BmpBuilder::fillIndex(unsigned paletteIndex)
{
    for (std::uint32_t row = 0; row < height_; ++row)
        for (std::uint32_t x = 0; x < width_; ++x)
            index(x, row, paletteIndex);
    return *this;
}

Bgr BmpBuilder::colourAt(std::uint32_t x, std::uint32_t row) const
{
    const std::uint32_t value = pixels_.at(std::size_t{row} * width_ + x);
    if (bitsPerPixel_ == 24)
        return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                static_cast<std::uint8_t>(value >> 16)};
    // index() has kept every value below the full palette size, so unchecked indexing stays inside
    // palette_.
    return {palette_[4 * value], palette_[4 * value + 1], palette_[4 * value + 2]};
}

std::string BmpBuilder::bytes() const
{
    // Each row holds width * bits bits, rounded up to a multiple of 32 bits.
    const std::size_t stride = (std::size_t{width_} * bitsPerPixel_ + 31) / 32 * 4;
    // The 54 header bytes come first, then 4 bytes per written palette entry and the gap; a full
    // 8-bit palette gives 54 + 1024 = 1078.
    const std::uint32_t pixelOffset = 14 + 40 + 4 * paletteWritten_ + gap_;
    const std::size_t imageSize = stride * height_;

    std::string out;
    out += "BM";
    put32(out, static_cast<std::uint32_t>(pixelOffset + imageSize));
    put32(out, 0); // reserved
    put32(out, pixelOffset);
    put32(out, 40);
    put32(out, width_);
    // A positive height marks the rows as bottom-up, which is why row 0 is written first.
    put32(out, height_);
    put16(out, 1); // planes
    put16(out, static_cast<std::uint16_t>(bitsPerPixel_));
    put32(out, 0); // no compression
    put32(out, static_cast<std::uint32_t>(imageSize));
    put32(out, 2835); // 72 dots per inch, both ways
    put32(out, 2835);
    put32(out, coloursUsed_);
    put32(out, importantColours_);
    // Only the written entries go out, so after shortPalette the pixels start sooner and the
    // remaining entries are missing from the file.
    out.append(palette_.begin(), palette_.begin() + 4 * paletteWritten_);
    out.append(gap_, '\0');

    for (std::uint32_t row = 0; row < height_; ++row) {
        std::string line(stride, '\0');
        for (std::uint32_t x = 0; x < width_; ++x) {
            const std::uint32_t value = pixels_[std::size_t{row} * width_ + x];
            switch (bitsPerPixel_) {
            case 1: // leftmost pixel in the most significant bit
                // At 1 bit a value is 0 or 1, so only set bits need writing into the zeroed row.
                if (value != 0)
                    line[x / 8] = static_cast<char>(line[x / 8] | (0x80 >> (x % 8)));
                break;
            case 4: // leftmost pixel in the high nibble
                line[x / 2] = static_cast<char>(line[x / 2] | (x % 2 == 0 ? value << 4 : value));
                break;
            case 8:
                line[x] = static_cast<char>(value);
                break;
            default:
                // The packed value holds blue, green and red from the low byte up, so the bytes
                // come out in that order.
                line[3 * x] = static_cast<char>(value);
                line[3 * x + 1] = static_cast<char>(value >> 8);
                line[3 * x + 2] = static_cast<char>(value >> 16);
                break;
            }
        }
        out += line;
    }
    return out;
}

void patch32(std::string &file, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        file.at(offset + i) = static_cast<char>(value >> (8 * i));
}

void patch16(std::string &file, std::size_t offset, std::uint16_t value)
{
    file.at(offset) = static_cast<char>(value);
    file.at(offset + 1) = static_cast<char>(value >> 8);
}

std::uint32_t read32(const std::string &file, std::size_t offset)
{
    std::uint32_t value = 0;
    // Bytes are read from the highest offset down, so the first byte ends up least significant,
    // matching patch32.
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(file.at(offset + i));
    return value;
}

void writeFile(const std::filesystem::path &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream is checked only after writing, so a failure to open the file or to write it gives
    // the same error.
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zel-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer in place, so after success pattern holds the name
    // of the new folder.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // The folder's owner permissions are restored first, so remove_all can enter it even if a test
    // took them away; errors are ignored, so the destructor never throws.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

} // namespace zel::test
