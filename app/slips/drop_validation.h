// The drop validation: four lines printed on a deposit slip in the slip
// station.
#pragma once

#include "job_forward.h"

namespace zel::slips {

// Prints the validation with the program's date (sDate) and the clamp delay
// setting, then asks for the paper status and ends the slip; a silent
// printer costs the status wait.
void dropVal(PrinterLink &link, const GlobalDefs &defs);

} // namespace zel::slips
