// The face of a bank check, composed in the printer's page mode on a check in
// the slip station.
#pragma once

#include "job_forward.h"

#include <cstdint>

namespace zel::slips {

// How long the printer has to report after the page, before the job sends
// the slip end command.
inline constexpr std::int32_t bankCheckReplyWaitMs = 15000;

// Sends the page (with the K330 framing on that model), purges what came
// in meanwhile and waits for the printer's report. A byte within the wait
// ends the job and is left unread; silence sends the slip end command.
void bankcheckPgMode(PrinterLink &link, const GlobalDefs &defs);

} // namespace zel::slips
