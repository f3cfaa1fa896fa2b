/*
 * Reads a TIFF file held in memory. ProcessHeader sets the byte order from the mark and checks the
 * 42 marker, CalcEntriesOffset reads a directory offset, ProcessEntries checks that the directory
 * fits and collects its entries, and GetValues picks out the tags the conversion uses.
 * unsupportedImage names the first reason an image cannot be converted, and pixels and micrText
 * take the strip and the MICR text out of the file. number16 and number32 read in the order_ that
 * ProcessHeader sets, and each failure is listed through ShowError and returns nothing.
 */
#include "tiff_reader.h"

namespace zel::imaging {
namespace {

enum Tag : std::uint16_t {
    tagImageWidth = 256,
    tagImageLength = 257,
    tagBitsPerSample = 258,
    tagCompression = 259,
    tagPhotometric = 262,
    tagFillOrder = 266,
    tagStripOffsets = 273,
    tagSamplesPerPixel = 277,
    tagStripByteCounts = 279,
    tagTileWidth = 322,
    tagTileLength = 323,
    tagTileOffsets = 324,
    tagTileByteCounts = 325,
    tagMicrText = 65002,
};

constexpr std::uint16_t typeShort = 3;
constexpr std::uint32_t entrySize = 12;

// Builds the errorPastEndOfFile description: what was read, its size and offset, and the file's
// size.
std::string pastEndOfFile(std::string_view what, std::uint64_t offset, std::uint64_t size,
                          std::size_t fileSize)
{
    return "Input past end of file (" + std::string(what) + " of " + std::to_string(size) + " bytes at " +
           std::to_string(offset) + ", file of " + std::to_string(fileSize) + " bytes)";
}

} // namespace

std::uint16_t TiffReader::number16(std::uint32_t position) const
{
    const auto a = static_cast<unsigned char>(file_[position]);
    const auto b = static_cast<unsigned char>(file_[position + 1]);
    // For example, bytes 12 34 give 0x1234 big-endian and 0x3412 little-endian.
    return order_ == ByteOrder::BigEndian ? std::uint16_t(a << 8 | b) : std::uint16_t(b << 8 | a);
}

std::uint32_t TiffReader::number32(std::uint32_t position) const
{
    const std::uint32_t high = number16(position);
    const std::uint32_t low = number16(position + 2);
    // Each half is already in file order; little-endian puts the second half on top. For example,
    // bytes 01 02 03 04 read little-endian give halves 0x0201 and 0x0403, so the value is
    // 0x04030201.
    return order_ == ByteOrder::BigEndian ? high << 16 | low : low << 16 | high;
}

bool TiffReader::ProcessHeader()
{
    const std::string_view mark = file_.substr(0, 2);
    // The eight bytes hold the mark, the marker and the first directory offset.
    if (file_.size() >= 8 && (mark == "MM" || mark == "II")) {
        order_ = mark == "II" ? ByteOrder::LittleEndian : ByteOrder::BigEndian;
        // The marker is read in the order the mark chose, so "II" then "*", 0 and "MM" then 0, "*"
        // both read as 42.
        if (number16(2) == 42)
            return true;
    }
    ShowError(status_, readerModule, "ProcessHeader", errorInvalidFormat,
              "Invalid file format (not a TIFF file of " + std::to_string(file_.size()) + " bytes)");
    return false;
}

std::optional<std::uint32_t> TiffReader::CalcEntriesOffset(std::uint32_t position)
{
    const std::uint32_t offset = number32(position);
    // An offset of 2^31 or more is listed as errorOverflow and yields no offset.
    if (offset >= 0x80000000u) {
        ShowError(status_, readerModule, "CalcEntriesOffset", errorOverflow,
                  "Overflow (directory offset " + std::to_string(offset) + ")");
        return std::nullopt;
    }
    return offset;
}

std::optional<TiffDirectory> TiffReader::ProcessEntries(std::uint32_t offset)
{
    // The two count bytes are checked first, because the whole directory's size depends on the
    // count.
    if (!holds(offset, 2)) {
        ShowError(status_, readerModule, "ProcessEntries", errorPastEndOfFile,
                  pastEndOfFile("directory", offset, 2, file_.size()));
        return std::nullopt;
    }
    const std::uint32_t count = number16(offset);
    if (count > maxDirectoryEntries) {
        ShowError(status_, readerModule, "ProcessEntries", errorSubscript,
                  "Subscript out of range (directory of " + std::to_string(count) + " entries, at most " +
                      std::to_string(maxDirectoryEntries) + ")");
        return std::nullopt;
    }
    // The size covers the count, the entries and the four-byte next-directory offset; for example,
    // 10 entries need 2 + 120 + 4 = 126 bytes.
    const std::uint64_t size = 2 + std::uint64_t(entrySize) * count + 4;
    if (!holds(offset, size)) {
        ShowError(status_, readerModule, "ProcessEntries", errorPastEndOfFile,
                  pastEndOfFile("directory", offset, size, file_.size()));
        return std::nullopt;
    }
    TiffDirectory directory;
    directory.offset = offset;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each entry keeps its own position so its value can later be read from position + 8.
        const std::uint32_t position = offset + 2 + entrySize * i;
        directory.entries.push_back(
            {number16(position), number16(position + 2), number32(position + 4), position});
    }
    // The next directory's offset follows the last entry; its position is kept for a later
    // CalcEntriesOffset.
    directory.nextOffsetPosition = offset + 2 + entrySize * count;
    return directory;
}

std::uint32_t TiffReader::rawValue(const TiffEntry &entry) const
{
    // A SHORT value lies in the first two bytes of the value field; every other type is read as
    // four bytes.
    return entry.type == typeShort ? number16(entry.position + 8) : number32(entry.position + 8);
}

std::optional<std::uint32_t> TiffReader::CalcValue(const TiffEntry &entry)
{
    const std::uint32_t value = rawValue(entry);
    if (value >= 0x80000000u) {
        ShowError(status_, readerModule, "CalcValue", errorOverflow,
                  "Overflow (tag " + std::to_string(entry.tag) + " value " + std::to_string(value) + ")");
        return std::nullopt;
    }
    return value;
}

TiffImageTags TiffReader::GetValues(const TiffDirectory &directory)
{
    TiffImageTags tags;
    for (const TiffEntry &entry : directory.entries) {
        switch (entry.tag) {
        case tagImageWidth:
            tags.width = CalcValue(entry);
            break;
        case tagImageLength:
            tags.length = CalcValue(entry);
            break;
        case tagStripOffsets:
            tags.stripOffset = CalcValue(entry);
            // The entry's count is the number of strips; unsupportedImage accepts only one strip.
            tags.stripCount = entry.count;
            break;
        case tagStripByteCounts:
            // Only a single strip's byte count lies in the entry itself; for other counts
            // stripByteCount stays unset.
            if (entry.count == 1)
                tags.stripByteCount = rawValue(entry);
            break;
        case tagCompression:
            // These values skip the overflow check; unsupportedImage compares them with the
            // accepted values.
            tags.compression = rawValue(entry);
            break;
        case tagBitsPerSample:
            tags.bitsPerSample = rawValue(entry);
            break;
        case tagSamplesPerPixel:
            tags.samplesPerPixel = rawValue(entry);
            break;
        case tagPhotometric:
            tags.photometric = rawValue(entry);
            break;
        case tagFillOrder:
            tags.fillOrder = rawValue(entry);
            break;
        case tagTileWidth:
        case tagTileLength:
        case tagTileOffsets:
        case tagTileByteCounts:
            // Any tile tag marks the image tiled, whatever its value.
            tags.tiled = true;
            break;
        // A longer text's offset goes through CalcValue, so an offset of 2^31 or more lists an
        // overflow and leaves micr unset.
        case tagMicrText:
            // A text of four bytes or fewer sits in the entry itself.
            if (entry.count <= 4)
                tags.micr = MicrTag{entry.position + 8, entry.count};
            else if (auto offset = CalcValue(entry))
                tags.micr = MicrTag{*offset, entry.count};
            break;
        default:
            break;
        }
    }
    return tags;
}

std::optional<std::string_view> TiffReader::pixels(const TiffImageTags &tags, int imageNumber)
{
    // width, length and stripOffset must be set, as unsupportedImage requires. At one byte per
    // pixel, 1200 x 500 needs 600000 bytes.
    const std::uint64_t size = std::uint64_t(*tags.width) * *tags.length;
    if (!holds(*tags.stripOffset, size)) {
        // This error is listed under the conversion's module and procedure, not under
        // readerModule.
        ShowError(status_, "modTiff!", "TiffToBmp", errorPastEndOfFile,
                  pastEndOfFile("strip of image " + std::to_string(imageNumber), *tags.stripOffset, size,
                                file_.size()));
        return std::nullopt;
    }
    return file_.substr(*tags.stripOffset, static_cast<std::size_t>(size));
}

std::optional<std::string> TiffReader::micrText(const MicrTag &micr) const
{
    // A count of zero or text running past the file's end gives no text.
    if (micr.count == 0 || !holds(micr.position, micr.count))
        return std::nullopt;
    // A TIFF ASCII count includes the closing NUL, so one byte is dropped; for example, a count of
    // 4 gives three characters.
    return std::string(file_.substr(micr.position, micr.count - 1));
}

// Returns the first reason in this order, or nothing. Optional tags that are absent pass.
std::optional<std::string> unsupportedImage(const TiffImageTags &tags)
{
    // A tiled image has no strip, so that is said first.
    if (tags.tiled)
        return "tiled";
    if (!tags.width || *tags.width == 0)
        return "no image width";
    if (!tags.length || *tags.length == 0)
        return "no image length";
    if (!tags.stripOffset)
        return "no strip offset";
    if (tags.compression && *tags.compression != 1)
        return "compression " + std::to_string(*tags.compression);
    if (tags.bitsPerSample && *tags.bitsPerSample != 8)
        return std::to_string(*tags.bitsPerSample) + " bits per sample";
    if (tags.samplesPerPixel && *tags.samplesPerPixel != 1)
        return std::to_string(*tags.samplesPerPixel) + " samples per pixel";
    // Photometric 0 and 1, white-is-zero and black-is-zero, pass.
    if (tags.photometric && *tags.photometric > 1)
        return "photometric interpretation " + std::to_string(*tags.photometric);
    // Fill order 2 stores every byte with its bits reversed.
    if (tags.fillOrder && *tags.fillOrder != 1)
        return "fill order " + std::to_string(*tags.fillOrder);
    // stripCount is 0 only without a strip-offsets tag, and that case has already returned above.
    if (tags.stripCount != 1)
        return std::to_string(tags.stripCount) + " strips";
    const std::uint64_t size = std::uint64_t(*tags.width) * *tags.length;
    // An absent byte count is not checked. A smaller one cannot hold width x length bytes; for
    // example, 1000 bytes fail for 100 x 20 pixels.
    if (tags.stripByteCount && *tags.stripByteCount < size)
        return "strip of " + std::to_string(*tags.stripByteCount) + " bytes for " +
               std::to_string(*tags.width) + " x " + std::to_string(*tags.length) + " pixels";
    return std::nullopt;
}

} // namespace zel::imaging
