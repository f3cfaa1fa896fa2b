/*
 * Polls the receive buffer, letting events run before each check of the timer, until a byte waits
 * or the armed Timer1 has disabled itself on expiry.
 */
#include "reply_wait.h"

#include "link/printer_link.h"

namespace zel::slips {

bool waitForReply(PrinterLink &link, std::int32_t intervalMs)
{
    OneShotTimer &timer = link.Timer1();
    timer.setInterval(intervalMs);
    timer.setEnabled(true);
    while (link.InputDataLen() == 0) {
        link.letEventsRun();
        if (!timer.Enabled())
            return false;
        link.waitStep();
    }
    timer.setEnabled(false);
    return true;
}

} // namespace zel::slips
