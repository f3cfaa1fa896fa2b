/*
 * Ends a slip; the purge comes first so that only a byte sent after the status request can end the
 * wait.
 */
#include "slip_status_end.h"

#include "link/commands.h"
#include "link/printer_link.h"
#include "link/timer_waits.h"

namespace zel::slips {

void requestStatusAndEndSlip(PrinterLink &link)
{
    link.PurgeInComm();
    link.Transmit(cmd::paperSensorStatus());
    waitForReply(link, slipStatusWaitMs);
    link.Transmit(cmd::slipEnd());
}

} // namespace zel::slips
