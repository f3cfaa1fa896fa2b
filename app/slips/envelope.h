// The business envelope: the addressee block printed turned by 90 degrees and
// upside down on an envelope in the slip station.
#pragma once

#include "job_forward.h"

namespace zel::slips {

// Sends the envelope, one transmit per command or row; waits for nothing.
// K330 (and the partner model RQ130) takes narrower rows with a larger row
// feed than the other models.
void printEnvelope(PrinterLink &link, const GlobalDefs &defs);

} // namespace zel::slips
