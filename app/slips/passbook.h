// The passbook page and single passbook entries, printed on a passbook in
// the slip station. The line of the next entry is kept as the text of the
// main window's box txtPBEntry, so the jobs take and give that text.
#pragma once

#include "link/prompter.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zel {
class PrinterLink;
}

namespace zel::slips {

// The first and last lines a single entry prints on.
inline constexpr std::int16_t firstEntryLine = 6;
inline constexpr std::int16_t lastEntryLine = 15;

// The line number a box text asks for: leading blanks skipped, the leading
// decimal number of the rest (sign and fraction allowed, no number gives 0)
// rounded half to even, above 15 taken as 6; an empty box or blanks only
// give 6. None when the number lies outside 16 bits.
std::optional<std::int16_t> passbookLineNumber(std::string_view boxText);

// The box text after an entry on `line`: the next line, wrapping from 15 to
// 6, written with a blank in place of a plus sign (" 7", "-4").
std::string nextEntryBoxText(std::int16_t line);

// The page with its heading, rule and five entries, then the release; returns
// the box text it leaves ("6").
std::string passbookPage(PrinterLink &link);

// One entry on the line the box text asks for: the line is reached by line
// feeds, and lines outside 6 to 15 get the feeds only. Returns the new box
// text, or none, having sent nothing, when the text holds a number outside
// 16 bits.
std::optional<std::string> passbookEntry(PrinterLink &link, std::string_view boxText);

// Shown when the box text holds a number outside 16 bits.
Message passbookLineNumberMessage();

} // namespace zel::slips
