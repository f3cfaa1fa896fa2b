// The sample receipts of the two-colour tab. Each prints logos that the
// two-colour logo download stored under fixed numbers, switches the print
// colour around prices and savings, and sends the printer's further
// two-colour commands. None resets the printer or selects a station first,
// and none waits: the colour, alignment and print mode set last stay in
// force afterwards.
#pragma once

namespace zel {

class PrinterLink;
struct GlobalDefs;

// "J4 Grocery Receipt": logo 1; 44-character pieces that the printer's wrap
// at the line width ends.
void j4GroceryReceipt(PrinterLink &link, const GlobalDefs &defs);
// "Vesk Orran": logos 15 and 16, the regular prices in the second colour.
void veskOrranReceipt(PrinterLink &link, const GlobalDefs &defs);
// "Haldovane Cafe": logo 14; logo 15 is selected at the end but not printed.
void haldovaneReceipt(PrinterLink &link, const GlobalDefs &defs);
// "Zel Bank": a deposit receipt ending with logo 117.
void zelBankReceipt(PrinterLink &link, const GlobalDefs &defs);
// "Bakery Receipt": logos 5 and 7, 44-character pieces.
void bakeryReceipt(PrinterLink &link, const GlobalDefs &defs);
// "Ice Cream Receipt": logos 4 and 8.
void iceCreamReceipt(PrinterLink &link, const GlobalDefs &defs);
// "Chromlet": logo 11, centred.
void chromletLogoPrint(PrinterLink &link, const GlobalDefs &defs);

} // namespace zel
