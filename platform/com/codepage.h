// The single-byte code page in which host and servers turn characters into
// bytes and back: Windows-1252, with the five bytes that code page leaves
// unassigned (81, 8D, 8F, 90, 9D) standing for the characters of the same
// value, so that all 256 byte values survive a round trip.
#pragma once

#include "com/types.h"

#include <string>
#include <string_view>

namespace zel::com {

constexpr char defaultCharacter = '?'; // for a character the code page lacks

std::u16string bytesToText(std::string_view bytes);
// A character the code page lacks becomes one defaultCharacter, also when it
// lies outside the basic plane and takes two UTF-16 units.
std::string textToBytes(std::u16string_view text);
// True when every character of the text has a byte of its own.
bool fitsCodePage(std::u16string_view text);

BSTR bytesToBstr(std::string_view bytes); // null when memory runs out
std::string bstrToBytes(BSTR text);

// UTF-8 texts (registry values, messages) to and from UTF-16.
std::u16string utf8ToText(std::string_view utf8);
std::string textToUtf8(std::u16string_view text);

} // namespace zel::com
