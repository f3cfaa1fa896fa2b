/*
 * Converts between bytes of the single-byte code page and UTF-16. Bytes 80 to 9F go through a
 * 32-entry table, and every other byte maps to itself. The reverse direction searches that table,
 * and a character with no byte becomes defaultCharacter. A separate UTF-8 codec turns each
 * malformed byte into U+FFFD and each character outside the basic plane into a surrogate pair.
 */
#include "com/codepage.h"

#include "com/bstr.h"

#include <array>
#include <optional>

namespace zel::com {
namespace {

// Characters of the bytes 80 to 9F; the other bytes stand for the character of
// the same value.
constexpr std::array<char16_t, 32> upperControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t characterOf(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? upperControlRange[byte - 0x80] : static_cast<char16_t>(byte);
}

// Characters below 80 and from A0 to FF map straight back. Any other character, including one in
// 80 to 9F, is found only if the table lists it, by a linear search over its 32 entries.
std::optional<char> byteOf(char16_t character)
{
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return static_cast<char>(character);
    for (std::size_t i = 0; i < upperControlRange.size(); ++i)
        if (upperControlRange[i] == character)
            return static_cast<char>(0x80 + i);
    return std::nullopt;
}

// True only for a high surrogate followed at once by a low one; a lone half is not a pair.
bool isSurrogatePair(std::u16string_view text, std::size_t i)
{
    return i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF && text[i + 1] >= 0xDC00 &&
           text[i + 1] <= 0xDFFF;
}

} // namespace

std::u16string bytesToText(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    for (unsigned char byte : bytes)
        text += characterOf(byte);
    return text;
}

// A pair becomes one defaultCharacter and its second unit is skipped. A lone surrogate has no
// byte, so it also becomes defaultCharacter.
std::string textToBytes(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isSurrogatePair(text, i)) {
            bytes += defaultCharacter;
            ++i;
            continue;
        }
        bytes += byteOf(text[i]).value_or(defaultCharacter);
    }
    return bytes;
}

// A surrogate never has a byte, so any text outside the basic plane fails.
bool fitsCodePage(std::u16string_view text)
{
    for (char16_t character : text)
        if (!byteOf(character))
            return false;
    return true;
}

// Fills the zeroed BSTR in place instead of building a u16string and copying it.
BSTR bytesToBstr(std::string_view bytes)
{
    BSTR text = SysAllocStringLen(nullptr, static_cast<std::uint32_t>(bytes.size()));
    if (!text)
        return nullptr;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        text[i] = characterOf(static_cast<unsigned char>(bytes[i]));
    return text;
}

std::string bstrToBytes(BSTR text)
{
    return textToBytes(view(text));
}

// The lead byte decides the length: 0xxxxxxx takes 0 extra bytes, 110xxxxx takes 1, 1110xxxx takes
// 2 and 11110xxx takes 3. A stray continuation byte, or any other lead, is marked 9 and rejected.
// Example: C3 A9 gives extra 1, code = C3 & 1F = 3, then (3 << 6) | 29 = E9.
std::u16string utf8ToText(std::string_view utf8)
{
    std::u16string text;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        std::size_t extra = lead < 0x80         ? 0
                            : (lead >> 5) == 6  ? 1
                            : (lead >> 4) == 14 ? 2
                            : (lead >> 3) == 30 ? 3
                                                : 9;
        // A sequence cut off by the end costs one U+FFFD and one byte, so the bytes after it are
        // read again as leads.
        if (extra == 9 || i + extra >= utf8.size()) {
            text += u'\uFFFD';
            ++i;
            continue;
        }
        // 0x3F >> extra gives the lead's payload mask: 1F, 0F or 07.
        char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        bool valid = true;
        for (std::size_t k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80)
                valid = false;
            code = (code << 6) | (next & 0x3F);
        }
        // Moving on by one byte only lets the bad continuation byte start the next character.
        if (!valid) {
            text += u'\uFFFD';
            ++i;
            continue;
        }
        // Example: U+1F600 minus 10000 is F600; F600 >> 10 = 3D gives D83D, and F600 & 3FF = 200
        // gives DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            text += static_cast<char16_t>(0xD800 + (code >> 10));
            text += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            text += static_cast<char16_t>(code);
        }
        i += extra + 1;
    }
    return text;
}

std::string textToUtf8(std::u16string_view text)
{
    std::string utf8;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // Example: D83D DE00 gives 10000 + (3D << 10) + 200 = 1F600. Any other unit, an
            // unpaired surrogate included, is encoded on its own.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (code < 0x80) {
            utf8 += static_cast<char>(code);
        } else if (code < 0x800) {
            utf8 += static_cast<char>(0xC0 | (code >> 6));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            utf8 += static_cast<char>(0xE0 | (code >> 12));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | (code >> 18));
            utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return utf8;
}

} // namespace zel::com
