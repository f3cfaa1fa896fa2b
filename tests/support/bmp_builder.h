// Builds small BMP files for tests: a 14-byte file header, the 40-byte
// information header, a palette of 2, 16 or 256 entries for 1, 4 and 8 bits per
// pixel, and bottom-up rows padded to four bytes. Written on its own, without
// the library's code, so a test compares the library against a second reading
// of the format. Malformed files are made by patching the bytes afterwards.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zel::test {

struct Bgr
{
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    friend bool operator==(const Bgr &, const Bgr &) = default;
};

inline constexpr Bgr kBmpWhite{255, 255, 255};
inline constexpr Bgr kBmpBlack{0, 0, 0};
inline constexpr Bgr kBmpRed{0, 0, 255};
inline constexpr Bgr kBmpGreen{0, 255, 0};
inline constexpr Bgr kBmpBlue{255, 0, 0};

// The colour word of the library's interface: blue << 24 | green << 16 | red << 8.
std::uint32_t colourWord(Bgr colour);

class BmpBuilder
{
public:
    // A picture of the given size; every pixel index 0 (or black for 24 bits).
    BmpBuilder(std::uint32_t width, std::uint32_t height, unsigned bitsPerPixel);

    // Palette entry `index` with its fourth (mark) byte; unset entries are 0, 0, 0, 0.
    BmpBuilder &entry(unsigned index, Bgr colour, std::uint8_t mark = 0);
    BmpBuilder &palette(const std::vector<Bgr> &colours);
    // Writes only the first `count` palette entries, as some writers do, with
    // the pixel offset and colours-used field to match.
    BmpBuilder &shortPalette(unsigned count);
    // Extra bytes between the palette and the pixels (pixel offset moves).
    BmpBuilder &gap(std::uint32_t bytes);
    // Values of the colours-used and important-colours fields (0 unless set).
    BmpBuilder &coloursUsed(std::uint32_t used, std::uint32_t important);

    // Row counts from the bottom of the picture (row 0 is stored first).
    BmpBuilder &index(std::uint32_t x, std::uint32_t row, unsigned paletteIndex);
    BmpBuilder &colour(std::uint32_t x, std::uint32_t row, Bgr colour);
    BmpBuilder &fillIndex(unsigned paletteIndex);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    unsigned bitsPerPixel() const { return bitsPerPixel_; }
    // The colour pixel (x, row) shows.
    Bgr colourAt(std::uint32_t x, std::uint32_t row) const;

    std::string bytes() const;

private:
    std::uint32_t width_;
    std::uint32_t height_;
    unsigned bitsPerPixel_;
    std::vector<std::uint8_t> palette_; // 4 bytes per entry
    unsigned paletteWritten_;
    std::uint32_t gap_ = 0;
    std::uint32_t coloursUsed_ = 0;
    std::uint32_t importantColours_ = 0;
    std::vector<std::uint32_t> pixels_; // index, or blue | green << 8 | red << 16
};

// Little-endian field patches for malformed files.
void patch32(std::string &file, std::size_t offset, std::uint32_t value);
void patch16(std::string &file, std::size_t offset, std::uint16_t value);
std::uint32_t read32(const std::string &file, std::size_t offset);

void writeFile(const std::filesystem::path &path, const std::string &bytes);
std::string readFile(const std::filesystem::path &path);

// A fresh folder under the system's temporary folder, removed with its content.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace zel::test
