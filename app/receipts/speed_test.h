// The "Long Receipt" speed test: five copies of a poem in one job, with a
// single cut at the end.
#pragma once

namespace zel {

class PrinterLink;

// One copy of the poem: 28 text lines, one transmit each, no command.
void speedTest(PrinterLink &link);

// The document the receipt frame runs after ESC @ and the station select:
// centre, three feeds, five copies, five feeds and the cut.
void printSpeedTest(PrinterLink &link);

} // namespace zel
