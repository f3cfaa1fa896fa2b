/*
 * Converts GUIDs between the struct and the braced text form. parseGuid checks the length, the
 * braces and the four dashes, then reads the three numeric fields and the eight Data4 bytes
 * through hexField. formatGuid writes the same layout with upper-case digits. guid wraps parseGuid
 * for text fixed in the code and throws on malformed input.
 */
#include "com/types.h"
#include "registry/hex_digit.h"

#include <cstdio>
#include <stdexcept>

namespace zel::com {
namespace {

// Reads count hex digits at text[at], or nothing when one is not a digit.
std::optional<std::uint64_t> hexField(std::string_view text, std::size_t at, std::size_t count)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int digit = registry::hexDigitValue(text[at + i]);
        if (digit < 0)
            return std::nullopt;
        // Each digit shifts the value up by one nibble: "1F" gives 1 * 16 + 15 = 31.
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return value;
}

} // namespace

std::optional<GUID> parseGuid(std::string_view text)
{
    // 38 is two braces, 32 digits and four dashes. Checking the size first keeps every indexed
    // read below in range.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return std::nullopt;
    for (std::size_t dash : {9u, 14u, 19u, 24u})
        if (text[dash] != '-')
            return std::nullopt;
    const auto data1 = hexField(text, 1, 8);
    const auto data2 = hexField(text, 10, 4);
    const auto data3 = hexField(text, 15, 4);
    if (!data1 || !data2 || !data3)
        return std::nullopt;
    GUID guid;
    guid.Data1 = static_cast<std::uint32_t>(*data1);
    guid.Data2 = static_cast<std::uint16_t>(*data2);
    guid.Data3 = static_cast<std::uint16_t>(*data3);
    // Data4 starts with the two bytes before the dash at 24, then six bytes after it, so 25
    // follows 22.
    const std::size_t starts[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        const auto byte = hexField(text, starts[i], 2);
        if (!byte)
            return std::nullopt;
        guid.Data4[i] = static_cast<std::uint8_t>(*byte);
    }
    return guid;
}

std::string formatGuid(const GUID &guid)
{
    char text[39];
    // 39 holds the 38 characters and the terminating null. The field widths match the member
    // sizes, so the text is always exactly 38 long.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1,
                  guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                  guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

GUID guid(std::string_view text)
{
    const auto parsed = parseGuid(text);
    if (!parsed)
        throw std::invalid_argument("malformed GUID in the code: " + std::string(text));
    return *parsed;
}

} // namespace zel::com
