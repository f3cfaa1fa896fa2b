// Waits of the jobs on the shared Timer1, so that tests run them in virtual
// time: a fixed pause, and the wait for a byte from the printer.
#pragma once

#include <cstdint>
#include <functional>

namespace zel {

class PrinterLink;

// Arms Timer1 with `ms` and lets events run until it has run out.
void pauseOnTimer1(PrinterLink &link, std::int32_t ms);

// Arms Timer1 with `intervalMs` and lets events run until a byte waits in
// the receive buffer, the timer has run out or `giveUp` (when given) holds.
// The byte is left unread and the timer disabled; true when a byte came in
// time.
bool waitForReply(PrinterLink &link, std::int32_t intervalMs, const std::function<bool()> &giveUp = {});

} // namespace zel
