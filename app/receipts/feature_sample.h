// The "Sample " receipt: model heading, column rulers of both fonts,
// character sizes and attributes, a bar code of the maker's contact text and
// the maker's address, then a drawer pulse.
#pragma once

namespace zel {

class PrinterLink;
struct GlobalDefs;

// Sends the sample, one command or line per transmit. The heading depends on
// the model; the bar code data and the address on the OEM edition.
void barcode2(PrinterLink &link, const GlobalDefs &defs);

} // namespace zel
