/*
 * Implements the test helpers: grey test patterns, a row reversal that matches bottom-up bitmaps,
 * and TiffBuilder::build. build writes the header, then for each page its pixel strip, its
 * optional MICR text and its directory. Each directory's offset is patched into the link slot left
 * by the header or by the directory before it. Both the directory offsets and those slots are
 * recorded, so tests can break them afterwards.
 */
#include "tiff_builder.h"

namespace zel::imaging::testing {

std::string patternPixels(std::uint32_t width, std::uint32_t length, unsigned seed)
{
    std::string pixels(std::size_t(width) * length, '\0');
    // Values stay within 0 to 250; row 1, column 2 and seed 4 give 7 + 6 + 44 = 57.
    for (std::uint32_t row = 0; row < length; ++row)
        for (std::uint32_t column = 0; column < width; ++column)
            pixels[std::size_t(row) * width + column] =
                static_cast<char>((row * 7 + column * 3 + seed * 11) % 251);
    return pixels;
}

std::string rowsLastFirst(const std::string &pixels, std::uint32_t width)
{
    std::string out;
    // Counts down from the last whole row to row 0; any bytes past the last whole row are dropped.
    for (std::size_t row = pixels.size() / width; row-- > 0;)
        out += pixels.substr(row * width, width);
    return out;
}

std::string TiffBuilder::number(std::uint32_t value, int size) const
{
    std::string out;
    for (int i = 0; i < size; ++i) {
        // Big-endian puts the most significant byte first: 0x1234 in two bytes is 12 34 for MM and
        // 34 12 for II.
        const int shift = bigEndian_ ? 8 * (size - 1 - i) : 8 * i;
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    return out;
}

void TiffBuilder::put32(std::string &file, std::uint32_t position, std::uint32_t value) const
{
    file.replace(position, 4, number(value, 4));
}

std::string TiffBuilder::build()
{
    directoryOffsets.clear();
    nextOffsetPositions.clear();
    std::string file = bigEndian_ ? std::string("MM") : std::string("II");
    file += number(42, 2);
    file += number(0, 4); // first directory, set below
    std::uint32_t linkPosition = 4;
    for (const TiffPage &page : pages_) {
        const auto stripOffset = static_cast<std::uint32_t>(file.size());
        file += page.pixels;
        std::uint32_t micrOffset = 0;
        if (page.micr) {
            micrOffset = static_cast<std::uint32_t>(file.size());
            file += *page.micr;
            file.push_back('\0');
        }
        // A directory must start on an even offset, so data of odd size gets a pad byte.
        if (file.size() % 2)
            file.push_back('\0');

        // The map keeps tags in ascending order, as a TIFF directory requires: width, length, 8
        // bits a sample, no compression, black at 0, the one strip's offset, one sample, all rows
        // in one strip, and the strip's byte count.
        std::map<std::uint16_t, TiffField> fields{
            {256, {typeLong, 1, page.width, {}}},
            {257, {typeLong, 1, page.length, {}}},
            {258, {typeShort, 1, 8, {}}},
            {259, {typeShort, 1, 1, {}}},
            {262, {typeShort, 1, 1, {}}},
            {273, {typeLong, 1, stripOffset, {}}},
            {277, {typeShort, 1, 1, {}}},
            {278, {typeLong, 1, page.length, {}}},
            {279, {typeLong, 1, page.width * page.length, {}}},
        };
        if (page.micr)
            fields[65002] = {typeAscii, static_cast<std::uint32_t>(page.micr->size() + 1), micrOffset, {}};
        // The page's own fields are applied last, so a test can replace or drop any default.
        for (const auto &[tag, field] : page.fields) {
            if (field)
                fields[tag] = *field;
            else
                fields.erase(tag);
        }

        const auto directory = static_cast<std::uint32_t>(file.size());
        directoryOffsets.push_back(directory);
        put32(file, linkPosition, directory);
        file += number(static_cast<std::uint32_t>(fields.size()), 2);
        for (const auto &[tag, field] : fields) {
            file += number(tag, 2) + number(field.type, 2) + number(field.count, 4);
            // raw fills the four-byte value slot byte for byte; otherwise a SHORT fills its first
            // two bytes and leaves the other two zero, and any other type fills all four.
            if (field.raw)
                file += *field.raw;
            else if (field.type == typeShort)
                file += number(field.value, 2) + std::string(2, '\0');
            else
                file += number(field.value, 4);
        }
        // The next-directory offset stays 0 unless a later page patches it, so the chain ends at
        // the last page.
        linkPosition = static_cast<std::uint32_t>(file.size());
        nextOffsetPositions.push_back(linkPosition);
        file += number(0, 4);
    }
    return file;
}

} // namespace zel::imaging::testing
