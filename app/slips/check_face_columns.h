// The check face text that the read/flip/print cycle prints after the flip:
// turned by 90 degrees, as a series of column strings. Each column string is
// one write of ESC DC4 n, a short text and a reverse feed of one line; n is
// fixed per group.
#pragma once

#include "link/bytes.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace zel {
class PrinterLink;
}

namespace zel::slips {

struct ColumnGroup
{
    std::uint8_t n; // parameter of ESC DC4 n
    std::span<const std::string_view> texts;
};

// Payee and amount in words (character 6 spells STORE NAME HERE, character 8
// TWELVE AND 67/100); date and amount (character 2 spells FEB 11 2001,
// character 7 ****12.67).
ColumnGroup columnGroupA();
ColumnGroup columnGroupB();
// The same for firmware before 2.41 of the K320: group A's texts with another
// n, then the date OCT 04 1998 (character 4) and ****12.67 (character 7).
ColumnGroup columnGroupC();
ColumnGroup columnGroupD();

// The group's column strings, one write each.
void printColumns(PrinterLink &link, const ColumnGroup &group);

} // namespace zel::slips
