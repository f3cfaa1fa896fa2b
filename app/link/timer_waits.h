// Waits of the jobs on the shared Timer1, so that tests run them in virtual
// time: a fixed pause, and the wait for a byte from the printer.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace zel {

class PrinterLink;

// Arms Timer1 with `ms` and lets events run until it has run out.
void pauseOnTimer1(PrinterLink &link, std::int32_t ms);

// Arms Timer1 with `intervalMs` and lets events run until a byte waits in
// the receive buffer, the timer has run out or `giveUp` (when given) holds.
// The byte is left unread and the timer disabled; true when a byte came in
// time. Throws ConnectionLost as soon as the link is lost.
bool waitForReply(PrinterLink &link, std::int32_t intervalMs, const std::function<bool()> &giveUp = {});

// One byte from the link, none when the transport gave nothing.
std::optional<std::uint8_t> readReplyByte(PrinterLink &link);

// waitForReply, then the byte that ended the wait.
std::optional<std::uint8_t> awaitReplyByte(PrinterLink &link, std::int32_t intervalMs);

} // namespace zel
