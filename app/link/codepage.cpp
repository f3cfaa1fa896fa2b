#include "codepage.h"

#include <array>
#include <optional>

namespace zel {
namespace {

// Characters of bytes 80 to 9F; the undefined ones keep their own value.
constexpr std::array<char16_t, 32> highControlRow = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t characterOf(unsigned char value)
{
    if (value >= 0x80 && value <= 0x9F)
        return highControlRow[value - 0x80];
    return value; // 00-7F are ASCII, A0-FF are Latin-1
}

std::optional<unsigned char> byteOf(char16_t character)
{
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return static_cast<unsigned char>(character);
    for (std::size_t i = 0; i < highControlRow.size(); ++i) {
        if (highControlRow[i] == character)
            return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

} // namespace

QString textFromBytes(std::string_view data)
{
    QString text;
    text.reserve(static_cast<qsizetype>(data.size()));
    for (char c : data)
        text.append(QChar(characterOf(static_cast<unsigned char>(c))));
    return text;
}

Bytes bytesFromText(QStringView text)
{
    Bytes out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A character outside the basic plane is one character, so one '?'.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        out.push_back(static_cast<char>(byteOf(c.unicode()).value_or('?')));
    }
    return out;
}

bool fitsCodePage(QStringView text)
{
    for (QChar c : text) {
        if (!byteOf(c.unicode()))
            return false;
    }
    return true;
}

} // namespace zel
