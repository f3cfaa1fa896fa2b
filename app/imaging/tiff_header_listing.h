// The TIFF header viewer's listing: the first image file directory of a TIFF
// file, entry by entry, with its raw bytes in file order and the names and
// values of the common tags, read from the file's first 2048 bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::imaging {

inline constexpr std::size_t headerBlockSize = 2048;

// The first 2048 bytes of a file, one character per byte; a shorter file
// leaves the rest blank.
std::string headerBlockOf(std::string_view fileStart);

inline constexpr const char *listingTitle = " Tag                   Type     Count   Value/Offset";

struct TiffHeaderListing
{
    std::string entries;            // the entry count as four hexadecimal digits
    std::vector<std::string> lines; // title, a line of two blanks, one line per entry
    // The values of tags 0100, 0101 and 0111 for their text boxes: set when the
    // directory holds the tag (empty in a little-endian file), unset otherwise.
    std::optional<std::string> width;
    std::optional<std::string> length;
    std::optional<std::string> offset;
    // Entries whose bytes lie past the 2048 bytes read are not listed.
    std::uint32_t entriesBeyondBlock = 0;
};

// The listing of a block that starts with "II*" or "MM" then "*"; nothing
// when it starts otherwise or its directory lies wholly past the block.
std::optional<TiffHeaderListing> ListTiffHeader(const std::string &sHeaderBlock);

// The two upper-case hexadecimal digits of the byte at 1-based position lPos.
std::string HexOfChar(const std::string &sHeaderBlock, std::size_t lPos);

struct HexError
{
    int number;
    std::string description;
};

struct HexByte
{
    std::uint8_t value = 0;
    std::optional<HexError> error; // value is 0 then
};

// The byte of two hexadecimal digits: each digit is its character code less
// 48, less 7 more above 9. Fewer than two characters, a character below "0"
// or a result over 255 is an error.
HexByte HexToByte(std::string_view sLine);

// HexToByte of characters 1-2 times 256 plus HexToByte of characters 3-4.
std::uint16_t HexToWord(std::string_view sText);

// The box HexToByte's error shows.
std::string hexErrorText(const HexError &error);

} // namespace zel::imaging
