/*
 * Builds the TIFF header viewer's text from a 2048-byte block. ListTiffHeader checks the
 * byte-order mark and the '*' marker byte, then reads the first directory offset and the entry
 * count. It passes each 12-byte entry to listEntry, which names the known tags, reads big-endian
 * SHORT and LONG values and fills the width, length and offset boxes. The hexadecimal helpers show
 * raw bytes in file order, and HexToByte and HexToWord turn digits back into numbers.
 */
#include "tiff_header_listing.h"

#include <array>

namespace zel::imaging {
namespace {

// valueShown marks the tags whose value TagValue reads into the entry's line.
struct TagEntry
{
    std::uint16_t tag;
    const char *name;
    bool valueShown;
};

// Names are padded to 14 characters so the byte columns line up; a tag missing here gets the blank
// unnamedTag.
constexpr std::array<TagEntry, 11> tagNames{{
    {0x00FE, "SubFile Type  ", false},
    {0x0100, "Width         ", true},
    {0x0101, "Length        ", true},
    {0x0103, "Compression   ", false},
    {0x0106, "Photometric   ", false},
    {0x0111, "StripOffSet   ", true},
    {0x0116, "RowsPerStrip  ", true},
    {0x0117, "StripByteCount", true},
    {0x011A, "XResolution   ", false},
    {0x011B, "YResolution   ", false},
    {0x0128, "ResolutionUnit", false},
}};

constexpr const char *unnamedTag = "              ";
// An entry holds two bytes of tag, two of type, four of count and four of value or offset, the
// layout entryLine prints.
constexpr std::size_t entrySize = 12;

std::uint8_t byteAt(const std::string &block, std::size_t index)
{
    // The cast keeps bytes above 127 from turning negative before they are shifted in.
    return static_cast<std::uint8_t>(block[index]);
}

// A number of `size` bytes at `index` in the file's byte order.
std::uint32_t numberAt(const std::string &block, std::size_t index, int size, bool bigEndian)
{
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        // The highest-order byte is taken first: from index onward for big-endian, from the last
        // byte back for little-endian. For example, bytes 01 02 read little-endian give 0x0201.
        const std::size_t at = bigEndian ? index + i : index + size - 1 - i;
        value = (value << 8) | byteAt(block, at);
    }
    return value;
}

// Hexadecimal digits of `count` bytes from `index`, in file order.
std::string hexOfBytes(const std::string &block, std::size_t index, std::size_t count)
{
    std::string digits;
    for (std::size_t i = 0; i < count; ++i)
        digits += HexOfChar(block, index + i + 1);
    return digits;
}

// sTagValue of an entry: only a big-endian SHORT or LONG has one.
std::string TagValue(const std::string &block, std::size_t entry, bool bigEndian)
{
    if (!bigEndian)
        return {};
    const std::string type = hexOfBytes(block, entry + 2, 2);
    // Types 3 and 4 are TIFF SHORT and LONG; any other type shows two blanks in the value column.
    if (type == "0003")
        return " " + std::to_string(numberAt(block, entry + 8, 2, true));
    if (type == "0004")
        return " " + std::to_string(numberAt(block, entry + 8, 4, true));
    return "  ";
}

std::string entryLine(const std::string &block, std::size_t entry, const std::string &sTagName,
                      const std::string &sTagValue)
{
    // The columns are tag, type, count as two halves and value as two halves, each in file order,
    // followed by the shown value.
    return sTagName + "  " + hexOfBytes(block, entry, 2) + "   " + hexOfBytes(block, entry + 2, 2) + "   " +
           hexOfBytes(block, entry + 4, 2) + " " + hexOfBytes(block, entry + 6, 2) + "  " +
           hexOfBytes(block, entry + 8, 2) + " " + hexOfBytes(block, entry + 10, 2) + "  " + sTagValue;
}

void listEntry(const std::string &block, std::size_t entry, bool bigEndian, TiffHeaderListing &listing)
{
    // The tag is read in the file's byte order, so tagNames matches in either order even though
    // the printed digits differ.
    const auto tag = static_cast<std::uint16_t>(numberAt(block, entry, 2, bigEndian));
    std::string sTagName = unnamedTag;
    std::string sTagValue;
    for (const TagEntry &known : tagNames) {
        if (known.tag != tag)
            continue;
        sTagName = known.name;
        if (known.valueShown)
            sTagValue = TagValue(block, entry, bigEndian);
    }
    // These three are set whenever the tag is present, even when sTagValue stays empty, as it does
    // in a little-endian file.
    if (tag == 0x0100)
        listing.width = sTagValue;
    else if (tag == 0x0101)
        listing.length = sTagValue;
    else if (tag == 0x0111)
        listing.offset = sTagValue;
    listing.lines.push_back(entryLine(block, entry, sTagName, sTagValue));
}

int digitValue(char digit)
{
    // 48 is the code of '0'; 'A' to 'F' start 17 above it, so 7 more comes off. For example, 'B'
    // (66) gives 66 - 48 - 7 = 11.
    int value = static_cast<unsigned char>(digit) - 48;
    if (value > 9)
        value -= 7;
    return value;
}

} // namespace

std::string headerBlockOf(std::string_view fileStart)
{
    std::string block(fileStart.substr(0, headerBlockSize));
    // Padding with blanks keeps every index below 2048 in range when the file is shorter.
    block.resize(headerBlockSize, ' ');
    return block;
}

std::string HexOfChar(const std::string &sHeaderBlock, std::size_t lPos)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    // lPos is 1-based, so the byte read is the one at lPos - 1.
    const std::uint8_t byte = byteAt(sHeaderBlock, lPos - 1);
    return {digits[byte >> 4], digits[byte & 0x0F]};
}

HexByte HexToByte(std::string_view sLine)
{
    if (sLine.size() < 2)
        return {0, HexError{5, "Invalid procedure call or argument"}};
    // For example, "1F" gives 1 * 16 + 15 = 31. A character below '0' gives a negative digit,
    // which the next test rejects.
    const int value = digitValue(sLine[0]) * 16 + digitValue(sLine[1]);
    if (value < 0 || value > 255 || sLine[0] < '0' || sLine[1] < '0')
        return {0, HexError{6, "Overflow"}};
    return {static_cast<std::uint8_t>(value), std::nullopt};
}

std::uint16_t HexToWord(std::string_view sText)
{
    const HexByte high = HexToByte(sText.substr(0, 2));
    // With two characters or fewer the low half is empty, so HexToByte reports an error whose
    // value 0 is added; HexToWord passes no error on.
    const HexByte low = HexToByte(sText.size() > 2 ? sText.substr(2, 2) : std::string_view{});
    return static_cast<std::uint16_t>(high.value * 256 + low.value);
}

std::string hexErrorText(const HexError &error)
{
    return "Hex Error  " + std::to_string(error.number) + ": " + error.description;
}

std::optional<TiffHeaderListing> ListTiffHeader(const std::string &sHeaderBlock)
{
    // Fewer than 8 bytes cannot hold the mark, the marker and the four-byte directory offset.
    if (sHeaderBlock.size() < 8)
        return std::nullopt;
    const std::string_view mark(sHeaderBlock.data(), 2);
    const bool bigEndian = mark == "MM";
    if (!bigEndian && mark != "II")
        return std::nullopt;
    // The '*' byte is the marker's low byte: the fourth byte in big-endian order, the third in
    // little-endian order.
    if (sHeaderBlock[bigEndian ? 3 : 2] != '*')
        return std::nullopt;
    const std::uint64_t directory = numberAt(sHeaderBlock, 4, 4, bigEndian);
    // The 64-bit sum cannot wrap, and the two count bytes must lie inside the block.
    if (directory + 2 > sHeaderBlock.size())
        return std::nullopt;

    TiffHeaderListing listing;
    // The count's bytes most significant first, whatever the file's order.
    listing.entries = bigEndian
                          ? hexOfBytes(sHeaderBlock, directory, 2)
                          : HexOfChar(sHeaderBlock, directory + 2) + HexOfChar(sHeaderBlock, directory + 1);
    // For example, little-endian count bytes 0C 00 become "000C", that is 12 entries.
    const std::uint16_t count = HexToWord(listing.entries);
    listing.lines = {listingTitle, "  "};
    const std::size_t firstEntry = directory + 2;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = firstEntry + i * entrySize;
        // An entry that crosses the end of the block stops the listing; it and the entries after
        // it are only counted.
        if (entry + entrySize > sHeaderBlock.size()) {
            listing.entriesBeyondBlock = count - i;
            break;
        }
        listEntry(sHeaderBlock, entry, bigEndian, listing);
    }
    return listing;
}

} // namespace zel::imaging
