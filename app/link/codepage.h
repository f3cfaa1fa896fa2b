// Text to and from the printer's 8-bit character set (Windows-1252).
//
// Printer data stay bytes; only text that comes from or goes to the screen or
// the operator crosses here, as QString. All 256 byte values round-trip: the
// five values the code page leaves undefined (81 8D 8F 90 9D) map to the C1
// control characters U+0081 and so on, as the platform the printers were made
// for does.
#pragma once

#include "bytes.h"

#include <QString>
#include <QStringView>
#include <string_view>

namespace zel {

// Every byte becomes one character.
QString textFromBytes(std::string_view data);

// Every character becomes one byte; a character the code page cannot show
// becomes '?', the replacement the printer's code page conventionally uses.
Bytes bytesFromText(QStringView text);

// True when every character of the text has a byte of its own.
bool fitsCodePage(QStringView text);

// A control byte (00 to 1F, 7F) inside text that is printed would act as a
// command, so it becomes '?'; every other byte stays.
char withoutControl(char byte);

} // namespace zel
