/*
 * Converts between printer bytes and the hex notation used for command texts in the program.
 */
#include "bytes.h"

#include <stdexcept>

namespace zel {
namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

Bytes hex(std::string_view notation)
{
    Bytes out;
    // Three characters a byte in the spaced form: "1B 40 00" is 8 characters and gives 3 bytes.
    out.reserve(notation.size() / 3 + 1);
    std::size_t i = 0;
    while (i < notation.size()) {
        // Blanks are skipped anywhere, so "1B40" gives the same two bytes as "1B 40".
        if (notation[i] == ' ') {
            ++i;
            continue;
        }
        // A lone digit at the end, as in "1B 4", or any non-hex character throws.
        if (i + 1 >= notation.size() || hexDigit(notation[i]) < 0 || hexDigit(notation[i + 1]) < 0)
            throw std::invalid_argument("bad hex notation: " + std::string(notation));
        out.push_back(static_cast<char>(hexDigit(notation[i]) * 16 + hexDigit(notation[i + 1])));
        i += 2;
    }
    return out;
}

Bytes bytes(std::initializer_list<std::uint8_t> values)
{
    Bytes out;
    out.reserve(values.size());
    for (std::uint8_t value : values)
        out.push_back(static_cast<char>(value));
    return out;
}

std::string toHex(std::string_view data)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(data.size() * 3);
    for (char c : data) {
        const auto value = static_cast<unsigned char>(c);
        // A blank goes before every byte but the first; empty data gives an empty string.
        if (!out.empty())
            out.push_back(' ');
        out.push_back(digits[value >> 4]);
        out.push_back(digits[value & 0x0F]);
    }
    return out;
}

} // namespace zel
