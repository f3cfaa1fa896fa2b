// The "Clean Receipt": a long supermarket receipt of 48 items that ends with
// three CODE128 symbols on the models that print them, and a drawer pulse.
#pragma once

namespace zel {

class PrinterLink;
struct GlobalDefs;
struct LocalDateTime;

// Takes the date and time from `now` into sDate and sTime, then sends the
// receipt, one command or line per transmit.
void CleanReceipt(PrinterLink &link, GlobalDefs &defs, const LocalDateTime &now);

} // namespace zel
