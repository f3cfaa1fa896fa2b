#include "print_image.h"

#include "grey_bitmap.h"
#include "image_folder.h"
#include "link/commands.h"

#include <cstdint>

namespace zel::imaging {
namespace {

std::uint32_t littleEndian(std::string_view data, std::size_t position, int size)
{
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(data[position + i]);
    return value;
}

PrintImageJob unreadable(std::string reason)
{
    return {PrintImageJob::Outcome::Unreadable, {}, std::move(reason)};
}

zel::Bytes band(std::string_view pixels, std::uint32_t width, std::uint32_t height, std::uint32_t number)
{
    zel::Bytes data(std::size_t(3) * height, '\0');
    for (std::uint32_t j = 0; j < 24; ++j) {
        for (std::uint32_t n = 0; n < height; ++n) {
            const auto grey = static_cast<unsigned char>(pixels[std::size_t(width) * n + 24 * number + j]);
            if (grey < printDarknessLimit)
                data[3 * n + j / 8] = static_cast<char>(data[3 * n + j / 8] | (0x80 >> (j % 8)));
        }
    }
    return zel::hex("1B 2A 21") + zel::bytes({std::uint8_t(height % 256), std::uint8_t(height / 256)}) +
           data + zel::hex("0C");
}

} // namespace

PrintImageJob printImageJob(std::string_view file)
{
    if (file.size() < bitmapPixelOffset || file.substr(0, 2) != "BM")
        return unreadable("not a bitmap file");
    const std::uint32_t width = littleEndian(file, 18, 4);
    const std::uint32_t height = littleEndian(file, 22, 4);
    const std::uint32_t bitsPerPixel = littleEndian(file, 28, 2);
    const std::uint32_t imageSize = littleEndian(file, 34, 4);
    if (bitsPerPixel != 8 || littleEndian(file, 30, 4) != 0)
        return unreadable("not an uncompressed 8-bit bitmap");
    // The height counts dots of one band command, a 16-bit number; a top-down
    // bitmap stores it negative.
    if (width == 0 || height == 0 || height > 0xFFFF)
        return unreadable("bitmap of " + std::to_string(width) + " x " +
                          std::to_string(std::int32_t(height)) + " pixels");
    const std::uint64_t pixelCount = std::uint64_t(width) * height;
    if (imageSize < pixelCount || file.size() - bitmapPixelOffset < pixelCount)
        return unreadable("bitmap shorter than its " + std::to_string(width) + " x " +
                          std::to_string(height) + " pixels");
    const std::string_view pixels = file.substr(bitmapPixelOffset, pixelCount);

    PrintImageJob job{PrintImageJob::Outcome::Ready, {}, {}};
    job.strings.push_back(cmd::initialize());
    job.strings.push_back(cmd::selectStation(StationSelect::Receipt));
    for (std::uint32_t number = 0; number < width / 24; ++number)
        job.strings.push_back(band(pixels, width, height, number));
    job.strings.push_back(cmd::feedAndCut(0x40) + cmd::formFeed());
    return job;
}

PrintImageJob printImageFile(const std::filesystem::path &bitmapFile)
{
    if (bitmapFile.empty() || bitmapFile.filename().empty())
        return {};
    // Larger than any bitmap of a 16-bit height and a width a scan can have.
    constexpr std::uint64_t limit = 256ull << 20;
    FileRead read = readWholeFile(bitmapFile, limit);
    if (!read.data) {
        if (read.failure == ReadFailure::Missing)
            return {};
        return unreadable(read.failure == ReadFailure::TooLarge ? "bitmap file too large"
                                                                : "cannot read the file");
    }
    return printImageJob(std::string_view(*read.data));
}

} // namespace zel::imaging
