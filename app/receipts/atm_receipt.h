// The "ATM Receipt" sample: a bank balance receipt with the maker as the bank.
#pragma once

namespace zel {

class PrinterLink;
struct GlobalDefs;

// Sends the receipt, one command or line per transmit; the same for every
// model, with the partner's name and contact line in the OEM edition.
void ATMrecpt(PrinterLink &link, const GlobalDefs &defs);

} // namespace zel
