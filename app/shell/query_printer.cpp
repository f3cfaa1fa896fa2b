#include "query_printer.h"

#include "link/printer_link.h"

namespace zel {

Bytes QueryPrinter(PrinterLink &link, const Bytes &sData, std::int16_t numBytes)
{
    link.Transmit(sData);
    OneShotTimer &timer = link.Timer1();
    timer.setInterval(2000);
    timer.setEnabled(true);
    while (timer.Enabled()) {
        if (link.InputDataLen() >= numBytes) {
            timer.setEnabled(false);
            break;
        }
        link.waitStep();
    }
    if (link.InputDataLen() >= numBytes)
        return link.ReadData(numBytes);
    return Bytes(queryTimeoutText);
}

} // namespace zel
