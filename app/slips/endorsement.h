// The endorsement printed on the back of a check: its lines, and the two
// blocks of them that franking, the MICR read and the flip cycle print at
// one indent.
#pragma once

#include "link/bytes.h"

#include <string_view>

namespace zel {
class PrinterLink;
}

namespace zel::slips {

// The lines of the endorsement, top to bottom, with the maker's or the
// partner's name (shell/maker_texts.h) between forDepositOnly and bankName.
inline constexpr std::string_view endorsementLine1 = "* * * Endorsement line 1 * * *";
inline constexpr std::string_view forDepositOnly = "FOR DEPOSIT ONLY";
inline constexpr std::string_view bankName = "Zel Bank";
inline constexpr std::string_view accountLine = "Account #       994009876543210";

// The five lines 31 blanks in, each a write ending in LF; the first line has
// a second LF and then `afterFirstLine` in its write.
void printEndorsementLines(PrinterLink &link, const Bytes &afterFirstLine);

// The franking block 33 blanks in: the first two lines with LF LF, the
// partner's name with one LF or the maker's with two, 15 06, the bank line
// with LF and the account line with LF LF.
void printFrankingLines(PrinterLink &link, bool withPartnerName);

} // namespace zel::slips
