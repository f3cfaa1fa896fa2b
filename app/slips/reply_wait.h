// The wait of the slip jobs for a byte from the printer, on the shared
// Timer1 so that tests run it in virtual time.
#pragma once

#include <cstdint>

namespace zel {
class PrinterLink;
}

namespace zel::slips {

// Arms Timer1 with `intervalMs` and lets events run until a byte waits in
// the receive buffer or the timer has run out. The byte is left unread and
// the timer disabled; true when a byte came in time.
bool waitForReply(PrinterLink &link, std::int32_t intervalMs);

} // namespace zel::slips
