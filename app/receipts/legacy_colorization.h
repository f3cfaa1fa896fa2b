// The printer's legacy colorization: its settings switched on or off (the
// configuration commands 1F 03 16 k and 1F 03 17 k, applied by the reset
// that follows them), the legacy logos switched off, and a sample receipt to
// look at the result. The program keeps no record of whether it is on.
#pragma once

namespace zel {

class BusyPointer;
class PrinterLink;

// "Disable Legacy Colorization": the six settings zeroed, then the reset and
// 15 s for the printer to restart, under the hourglass. The two-colour logo
// download runs it as one of its steps.
void disableLegacyColorization(PrinterLink &link, BusyPointer &hourglass);
// "Enable Legacy Colorization": the six settings on, the reset, then a wait
// until the printer is ready.
void enableLegacyColorization(PrinterLink &link);
// "Disable Legacy Logos": the short form 1F 03 16 00, the reset and 10 s.
void disableLegacyLogos(PrinterLink &link);
// "Print Sample Receipt": a bank deposit notice.
void legacySampleReceipt(PrinterLink &link);

} // namespace zel
