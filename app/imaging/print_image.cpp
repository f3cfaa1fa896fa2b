/*
 * Turns a grey bitmap file into the strings of a receipt print job. printImageFile reads the file
 * within a size cap and hands the bytes to printImageJob. printImageJob checks the header fields
 * and gives either a Ready job that keeps the whole file or an Unreadable one with a reason. A
 * Ready job makes its strings only when asked: stringCount fixes their number from the width,
 * string picks the fixed commands by index and builds each band from the kept bytes, and strings
 * gathers them all in order.
 */
#include "print_image.h"

#include "grey_bitmap.h"
#include "image_folder.h"
#include "link/commands.h"

#include <string_view>

namespace zel::imaging {

PrintImageJob PrintImageJob::unreadable(std::string reason)
{
    PrintImageJob job;
    job.outcome_ = Outcome::Unreadable;
    job.reason_ = std::move(reason);
    return job;
}

PrintImageJob PrintImageJob::ready(std::string bitmapFile, std::uint32_t width, std::uint32_t height)
{
    PrintImageJob job;
    job.outcome_ = Outcome::Ready;
    job.bitmap_ = std::move(bitmapFile);
    job.width_ = width;
    job.height_ = height;
    return job;
}

std::size_t PrintImageJob::stringCount() const
{
    // Two leading strings, one band per whole 24 columns, then one closing string: a width of 1104
    // gives 46 bands and 49 strings. Columns past the last multiple of 24 get no band.
    return outcome_ == Outcome::Ready ? std::size_t(width_ / 24) + 3 : 0;
}

zel::Bytes PrintImageJob::string(std::size_t index) const
{
    if (index == 0)
        return cmd::initialize();
    if (index == 1)
        return cmd::selectStation(StationSelect::Receipt);
    // This is tested after indexes 0 and 1, so a picture under 24 columns wide still gets its
    // three fixed strings and no band.
    if (index + 1 == stringCount())
        return cmd::feedAndCut(0x40) + cmd::formFeed();
    return band(std::uint32_t(index - 2));
}

std::vector<zel::Bytes> PrintImageJob::strings() const
{
    std::vector<zel::Bytes> all;
    for (std::size_t i = 0; i < stringCount(); ++i)
        all.push_back(string(i));
    return all;
}

zel::Bytes PrintImageJob::band(std::uint32_t number) const
{
    const std::string_view pixels = std::string_view(bitmap_).substr(bitmapPixelOffset);
    zel::Bytes data(std::size_t(3) * height_, '\0');
    // Row by row, so each row's 24 pixels of the band are read together.
    for (std::uint32_t n = 0; n < height_; ++n) {
        // Rows are taken width bytes apart from the pixel offset, and band k starts at column 24k.
        // Each source row becomes one printed column of 24 dots, so the picture prints turned.
        const std::string_view columns =
            pixels.substr(std::size_t(width_) * n + 24 * std::size_t(number), 24);
        // Pixel j sets bit 7 - j % 8 of byte j / 8 of the row's three bytes: pixel 10 sets 0x20 in
        // the second byte.
        for (std::uint32_t j = 0; j < 24; ++j)
            if (static_cast<unsigned char>(columns[j]) < printDarknessLimit)
                data[3 * n + j / 8] = static_cast<char>(data[3 * n + j / 8] | (0x80 >> (j % 8)));
    }
    // ESC * with mode 0x21, then the dot count as low byte and high byte: a height of 576 sends 40
    // 02.
    return zel::hex("1B 2A 21") + zel::bytes({std::uint8_t(height_ % 256), std::uint8_t(height_ / 256)}) +
           data + zel::hex("0C");
}

PrintImageJob printImageJob(std::string file)
{
    // This is checked before any field is read, and it keeps the subtraction in the length check
    // below from wrapping.
    if (file.size() < bitmapPixelOffset || file.substr(0, 2) != "BM")
        return PrintImageJob::unreadable("not a bitmap file");
    // These are the fields of the usual bitmap info header: width, height, bits per pixel, and
    // compression at 30, which must be 0.
    const std::uint32_t width = readLittleEndian(file, 18, 4);
    const std::uint32_t height = readLittleEndian(file, 22, 4);
    const std::uint32_t bitsPerPixel = readLittleEndian(file, 28, 2);
    const std::uint32_t imageSize = readLittleEndian(file, 34, 4);
    if (bitsPerPixel != 8 || readLittleEndian(file, 30, 4) != 0)
        return PrintImageJob::unreadable("not an uncompressed 8-bit bitmap");
    // The height counts dots of one band command, a 16-bit number; a top-down
    // bitmap stores it negative.
    if (width == 0 || height == 0 || height > 0xFFFF)
        return PrintImageJob::unreadable("bitmap of " + std::to_string(width) + " x " +
                                         std::to_string(std::int32_t(height)) + " pixels");
    const std::uint64_t pixelCount = std::uint64_t(width) * height;
    // Rows are counted as width bytes each, with no padding, both in the size the header states
    // and in what the file holds after the pixel offset.
    if (imageSize < pixelCount || file.size() - bitmapPixelOffset < pixelCount)
        return PrintImageJob::unreadable("bitmap shorter than its " + std::to_string(width) + " x " +
                                         std::to_string(height) + " pixels");
    return PrintImageJob::ready(std::move(file), width, height);
}

PrintImageJob printImageFile(const std::filesystem::path &bitmapFile,
                             const std::function<void()> &betweenPieces)
{
    // An empty path, or one with no file name, gives the default job, whose outcome is NoScan.
    if (bitmapFile.empty() || bitmapFile.filename().empty())
        return {};
    // Larger than any bitmap of a 16-bit height and a width a scan can have.
    constexpr std::uint64_t limit = 256ull << 20;
    FileRead read = readWholeFile(bitmapFile, limit, betweenPieces);
    if (!read.data) {
        // A missing file gives NoScan too, not an error; every other failure keeps a reason.
        if (read.failure == ReadFailure::Missing)
            return {};
        return PrintImageJob::unreadable(read.failure == ReadFailure::TooLarge ? "bitmap file too large"
                                                                               : "cannot read the file");
    }
    return printImageJob(std::move(*read.data));
}

} // namespace zel::imaging
