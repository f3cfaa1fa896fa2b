/*
 * Moves text between QString and printer bytes through the com code page functions, passing Qt's
 * UTF-16 data to them as a char16_t view.
 */
#include "codepage.h"

#include "com/codepage.h"

namespace zel {

QString textFromBytes(std::string_view data)
{
    return QString::fromStdU16String(com::bytesToText(data));
}

Bytes bytesFromText(QStringView text)
{
    // The UTF-16 code units are viewed as char16_t, which has the same size; the view borrows text
    // and keeps no copy.
    return com::textToBytes(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                                                static_cast<std::size_t>(text.size())));
}

bool fitsCodePage(QStringView text)
{
    return com::fitsCodePage(std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                                                 static_cast<std::size_t>(text.size())));
}

char withoutControl(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    // 00 to 1F and 7F become '?', so 1B gives '?', while 80 and above stay.
    return value < 0x20 || value == 0x7F ? '?' : byte;
}

} // namespace zel
