// Reading the printer's answer to the MICR read command: the status byte,
// then the line up to its CR. Every job that reads a check's MICR line reads
// it here; each gives its own limit for the status byte.
#pragma once

#include "link/bytes.h"
#include "link/prompter.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zel {
class PrinterLink;
}

namespace zel::slips {

// The whole line must come within this time, counted from the end of the
// status handling.
inline constexpr int micrLineWaitMs = 2000;

// Whether the printer's stand-ins for the MICR symbols become letters
// (see mapMicrSymbol) or stay as sent.
enum class MicrSymbols { Mapped, AsSent };

// The status byte, when one comes within `limitMs`.
std::optional<std::uint8_t> readMicrStatus(PrinterLink &link, int limitMs);

// The longest MICR line taken, without its CR.
inline constexpr std::size_t micrLineLimit = 100;

// The characters up to and including CR, without control bytes; shorter and
// without CR when the time runs out first, empty when more than
// micrLineLimit characters come before the CR (the rest stays unread, as do
// bytes after the CR). Timer1 is left disarmed with a 1000 ms interval.
// Throws ConnectionLost when the link is lost before the line is complete.
Bytes readMicrLine(PrinterLink &link, MicrSymbols symbols);

// Whether the line came with its CR.
bool micrLineComplete(const Bytes &line);

// The warning when the line came without its CR.
Message micrIncompleteMessage();

} // namespace zel::slips
