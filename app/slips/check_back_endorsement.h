// Franking the back of a check on the slip station, and the read-and-endorse
// cycle that reads the check's MICR line first and adds it to the
// endorsement. Both end by asking the printer for its paper sensor status
// until it reports bit 6 clear.
#pragma once

#include "job_forward.h"
#include "link/prompter.h"

namespace zel::slips {

struct EndorsementServices
{
    PrinterLink &link;
    GlobalDefs &defs; // model flags and iClampDelay are read, sMicrLine is printed or written
    Prompter &prompter;
};

// Limits of the waits, each on Timer1.
inline constexpr int readEndorseStatusWaitMs = 30000; // the MICR status byte of the cycle
inline constexpr int paperStatusWaitMs = 10000;       // each answer to ESC v

// Prints the endorsement (with sMicrLine when it is not empty) and polls the
// paper sensor status. Without an answer to the first request it sends only
// the slip end command.
void micrEndorseL410(EndorsementServices services);

// Reads the MICR line into sMicrLine (unmapped), then micrEndorseL410.
// Without a status byte it sends the slip end command and endorses nothing.
void FullCycle(EndorsementServices services);

// The box when the printer stops answering before it reported bit 6 clear.
Message paperStatusSilentMessage();

} // namespace zel::slips
