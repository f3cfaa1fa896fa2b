// Builds small TIFF files for the tests: one directory per image, every field
// settable, so that well-formed and broken scan files alike come from code.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zel::imaging::testing {

enum : std::uint16_t { typeByte = 1, typeAscii = 2, typeShort = 3, typeLong = 4 };

struct TiffField
{
    std::uint16_t type = typeLong;
    std::uint32_t count = 1;
    std::uint32_t value = 0;        // laid out by type in the file's byte order
    std::optional<std::string> raw; // or these four bytes as they stand
};

struct TiffPage
{
    std::uint32_t width = 0;
    std::uint32_t length = 0;
    std::string pixels;                                       // rows top to bottom
    std::optional<std::string> micr;                          // written with a NUL after it
    std::map<std::uint16_t, std::optional<TiffField>> fields; // replaces (or, if empty, removes) a tag
};

// width x length grey bytes whose value depends on row and column.
std::string patternPixels(std::uint32_t width, std::uint32_t length, unsigned seed = 0);

// The rows of a top-to-bottom image in the order a bottom-up bitmap stores them.
std::string rowsLastFirst(const std::string &pixels, std::uint32_t width);

class TiffBuilder
{
public:
    explicit TiffBuilder(bool bigEndian = true) : bigEndian_(bigEndian) {}

    TiffBuilder &page(TiffPage page)
    {
        pages_.push_back(std::move(page));
        return *this;
    }

    // Header, then per page its pixels, its MICR text and its directory.
    std::string build();

    // Where the last build put things, for tests that break them.
    std::vector<std::uint32_t> directoryOffsets;
    std::vector<std::uint32_t> nextOffsetPositions;

    void put32(std::string &file, std::uint32_t position, std::uint32_t value) const;

private:
    std::string number(std::uint32_t value, int size) const;

    bool bigEndian_;
    std::vector<TiffPage> pages_;
};

} // namespace zel::imaging::testing
