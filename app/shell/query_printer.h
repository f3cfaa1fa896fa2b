// The printer information queries (1D 49 40 n) and their fixed-size answers.
#pragma once

#include "link/bytes.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace zel {

class PrinterLink;

// Returned in place of an answer that did not come complete within 2 s;
// callers take their characters from it as from an answer.
inline constexpr std::string_view queryTimeoutText = " Image Demo            ";

// One query: its code n, the answer length N, how many characters of the
// answer after its header byte are the value, and the value's label in the
// diagnostics report (25 characters, so values start in column 26).
struct PrinterQuery
{
    std::uint8_t code;
    std::int16_t answerLength;
    std::size_t charactersTaken;
    std::string_view label;
};

// The eleven queries in the report's order.
std::span<const PrinterQuery> printerQueries();

// Sends the query and waits up to 2 s, on Timer1, for numBytes bytes;
// returns them, or the time-out text when fewer came. The caller purges the
// input before its first query. With a complete answer it drops the bytes
// beyond it that have come with it; a tail that comes later stays in the
// input and becomes the start of the next query's answer. After a time-out
// it lets the input settle (no byte for 300 ms, and the rest of an answer
// that has begun, within 2 s more) and drops it, so a late answer is not
// taken for the next one's. Control bytes of the answer come back as '?', so
// an answer can be printed or shown without acting as a command. Throws
// ConnectionLost when the link is lost during a wait.
Bytes QueryPrinter(PrinterLink &link, const Bytes &sData, std::int16_t numBytes);

// The value in an answer: at most `count` characters after the header byte.
Bytes answerValue(const Bytes &answer, std::size_t count);

// The answer with bytes below 20 and the byte 7F replaced by '?'.
Bytes printableAnswer(Bytes answer);

} // namespace zel
