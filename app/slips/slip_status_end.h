// How the drop validation and the slip sample end: a paper status request
// whose answer only ends the wait, then the slip end command.
#pragma once

namespace zel {
class PrinterLink;
}

namespace zel::slips {

// How long the printer has for its status byte.
inline constexpr int slipStatusWaitMs = 10000;

// Purges the input, asks for the paper sensor status, waits for a byte or
// for the time limit, and sends the slip end command in both cases. The
// status byte is left unread for the next job's purge.
void requestStatusAndEndSlip(PrinterLink &link);

} // namespace zel::slips
