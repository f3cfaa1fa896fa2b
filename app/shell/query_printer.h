// One printer information query (1D 49 40 n) and its fixed-size answer.
#pragma once

#include "link/bytes.h"

#include <cstdint>
#include <string_view>

namespace zel {

class PrinterLink;

// Returned in place of an answer that did not come complete within 2 s;
// callers take their characters from it as from an answer.
inline constexpr std::string_view queryTimeoutText = " Image Demo            ";

// Sends the query and waits up to 2 s, on Timer1, for numBytes bytes. The
// bytes of a late or short answer stay in the input buffer.
Bytes QueryPrinter(PrinterLink &link, const Bytes &sData, std::int16_t numBytes);

} // namespace zel
