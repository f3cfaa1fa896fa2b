// The "Standard" and "Senior" supermarket receipts: one receipt in normal
// print, or with its heading and items in large print.
#pragma once

namespace zel {

class PrinterLink;
struct GlobalDefs;

enum class SupermarketPrint {
    Standard, // starts with the logo on whatever station and mode are current
    Senior,   // resets the printer first; the items in large print to the end
};

// Sends the whole receipt, one command or line per transmit, with the
// start-up date (sDateShort) and the last time taken (sTime). Sets the logo
// print mode to 0 first.
void supermarketReceipt(PrinterLink &link, GlobalDefs &defs, SupermarketPrint print);

} // namespace zel
