// The "Products" sample: a sheet of the maker's printer models with their
// features and the maker's contact lines.
#pragma once

namespace zel {

class PrinterLink;
struct GlobalDefs;

// Sends the sheet, one command or line per transmit; the same for every
// model, with the partner's models and name in the OEM edition.
void barCode(PrinterLink &link, const GlobalDefs &defs);

} // namespace zel
