// The read, flip and print cycle of a hybrid printer in one job: reads the
// MICR line of the check in the slip station, endorses the back, flips the
// check, prints the face text turned as column strings, then the MICR data,
// and cuts.
#pragma once

#include "link/bytes.h"

#include <string>

namespace zel {
class PrinterLink;
class Prompter;
struct GlobalDefs;
} // namespace zel

namespace zel::slips {

// What the cycle prints depends on the model, as it stands once the MICR
// line has been read.
struct FlipCycleModel
{
    std::string sModelName; // "K310"/"RQ140", "K320"; any other ends after the read
    bool partnerEdition;    // any OEM partner flag: the partner's line in the endorsement
    Bytes sFirmwareVersion; // the K320 picks its face text by it
};

FlipCycleModel flipCycleModel(const GlobalDefs &defs);

// How long the cycle waits for the status byte; without one it sends the
// slip end command and says so.
inline constexpr int flipCycleStatusWaitMs = 10000;

// A non-zero status shows its box and ends the cycle with station select 1.
// The model in `defs` is looked at after the line was read, so a model
// chosen while the cycle waited for the check decides what is printed.
void readFlipPrint(PrinterLink &link, Prompter &prompter, const GlobalDefs &defs);

} // namespace zel::slips
