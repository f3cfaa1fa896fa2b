/*
 * Turns a bottom-up bitmap into printer bands. monoBitmapBands reads the little-endian header
 * fields and checks width, height, stride and bounds against the file size. It then walks the rows
 * from top to bottom, packing eight rows into one byte per column. Each full or final partial band
 * becomes an 8-dot single-density bit image followed by a dot feed. PrintMonoBmp limits the file
 * size, reads the whole file and returns an error text. Otherwise it sends every band in order and
 * returns nothing; since all bands are built first, a rejected file sends nothing.
 */
#include "mono_bitmap_bands.h"

#include "link/commands.h"
#include "link/printer_link.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>

namespace zel {
namespace {

// The header is 38 bytes: the last field used starts at offset 34 and is four bytes long.
constexpr std::size_t headerLength = 38; // through the image size field
// The size is checked before the whole file is read into memory.
constexpr std::uint64_t largestPictureFile = 64ull << 20;

// Little-endian: the byte at offset+3 is shifted in first. The bytes 36 00 00 00 give 54.
std::uint32_t field32(std::string_view file, std::size_t offset)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(file[offset + i]);
    return value;
}

// Exactly `width` column bytes are sent, each one column of eight dots, with the top row in the
// high bit.
Bytes bandWrite(const std::array<std::uint8_t, bandColumns> &columns, std::int32_t width)
{
    return cmd::bitImage(
               BitImageMode::SingleDensity8Dot,
               std::string_view(reinterpret_cast<const char *>(columns.data()), std::size_t(width))) +
           cmd::feedDots(0x10);
}

} // namespace

std::variant<std::vector<Bytes>, BandPictureError> monoBitmapBands(std::string_view file)
{
    if (file.size() < headerLength)
        return BandPictureError{"the file is too short for a bitmap header"};
    const std::uint32_t pixelData = field32(file, 10);
    const auto width = static_cast<std::int32_t>(field32(file, 18));
    const auto height = static_cast<std::int32_t>(field32(file, 22));
    const std::uint32_t imageSize = field32(file, 34);
    // A band holds one byte per column, so wider pictures cannot be stored.
    if (width <= 0 || width > bandColumns)
        return BandPictureError{"the picture is " + std::to_string(width) + " pixels wide; at most " +
                                std::to_string(bandColumns) + " fit"};
    // A negative height marks a top-down bitmap and zero marks an empty one; both are refused.
    if (height <= 0)
        return BandPictureError{"the picture is not stored bottom-up"};

    // Row bytes are rounded up to whole bytes: a width of 100 gives 13.
    const std::uint64_t rowBytes = (std::uint64_t(width) + 7) / 8;
    const std::uint64_t stride =
        imageSize != 0 ? imageSize / std::uint64_t(height) : (std::uint64_t(width) + 31) / 32 * 4;
    if (stride < rowBytes)
        return BandPictureError{"the image size field is too small for " + std::to_string(height) + " rows"};
    // The last row read starts at pixelData + (height − 1) × stride and needs rowBytes. The sum is
    // computed in 64 bits so it cannot wrap before the comparison.
    if (std::uint64_t(pixelData) + (std::uint64_t(height) - 1) * stride + rowBytes > file.size())
        return BandPictureError{"the picture's rows lie past the end of the file"};

    std::vector<Bytes> bands;
    std::array<std::uint8_t, bandColumns> columns{};
    int rowInBand = 0;
    // Bottom-up storage puts the picture's top row last in the file, so reading backward prints
    // from the top.
    for (std::int32_t fileRow = height - 1; fileRow >= 0; --fileRow) {
        if (rowInBand == 0)
            columns.fill(0);
        // The first row of a band sets 0x80 and the eighth sets 0x01.
        const std::uint8_t rowBit = static_cast<std::uint8_t>(0x80 >> rowInBand);
        const std::size_t rowStart = pixelData + std::size_t(fileRow) * stride;
        for (std::uint64_t b = 0; b < rowBytes; ++b) {
            const auto pixels = static_cast<std::uint8_t>(file[rowStart + b]);
            for (int bit = 0; bit < 8; ++bit) {
                // A clear bit sets the dot and a set bit leaves it blank.
                const std::uint64_t column = b * 8 + bit;
                // Pad bits past the width may reach beyond the buffer; they are never sent.
                if (column < bandColumns && (pixels & (0x80 >> bit)) == 0)
                    columns[column] |= rowBit;
            }
        }
        // After eight rows the band is emitted and the next row starts a fresh one.
        if (++rowInBand == 8) {
            bands.push_back(bandWrite(columns, width));
            rowInBand = 0;
        }
    }
    // A height of 20 gives two full bands and a last band of 4 rows. Its lower dots stay clear
    // from the fill at the band's start.
    if (rowInBand != 0)
        bands.push_back(bandWrite(columns, width));
    return bands;
}

std::optional<std::string> PrintMonoBmp(PrinterLink &link, const std::filesystem::path &path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return path.string() + ": " + error.message();
    if (size > largestPictureFile)
        return path.string() + ": the file is too big for a picture";
    std::ifstream stream(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(stream)), {});
    // A stream that failed to open ends up failed without end of file, which is reported as
    // unreadable.
    if (!stream && !stream.eof())
        return path.string() + ": cannot be read";
    const auto bands = monoBitmapBands(file);
    if (const auto *failure = std::get_if<BandPictureError>(&bands))
        return path.string() + ": " + failure->reason;
    // Bands go out one per transmit, top band first.
    for (const Bytes &band : std::get<std::vector<Bytes>>(bands))
        link.Transmit(band);
    return std::nullopt;
}

} // namespace zel
