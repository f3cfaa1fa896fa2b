// The remote diagnostics report: the printer's identity and usage counters,
// asked with the information queries and printed on the receipt station.
#pragma once

namespace zel {

class PrinterLink;
struct GlobalDefs;

// Initialises the printer, selects the receipt station, asks the eleven
// values and prints them under a heading naming the current model. A value
// the printer does not give in time is taken from the time-out text. The
// caller holds the busy state and shows the busy box around it.
void printRemoteDiagnostics(PrinterLink &link, const GlobalDefs &defs);

} // namespace zel
