// The MICR read: reads the magnetic-ink line of the check in the slip
// station, optionally endorses the check, prints the line, shows it and keeps
// it in sMicrLine.
#pragma once

#include "job_forward.h"
#include "link/bytes.h"
#include "link/prompter.h"
#include "micr_reply.h"

#include <cstdint>

namespace zel::slips {

// Where the read shows its line (the MICR window); the job knows no widgets.
class MicrLineDisplay
{
public:
    virtual ~MicrLineDisplay() = default;
    // `line` is without its terminating CR.
    virtual void showMicrLine(const Bytes &line) = 0;
};

struct MicrReadServices
{
    PrinterLink &link;
    GlobalDefs &defs; // iClampDelay is sent, sMicrLine is written
    Prompter &prompter;
    MicrLineDisplay &display;
};

// The read's limit for the status byte, from the read command; the line's
// limit is micrLineWaitMs.
inline constexpr int micrStatusWaitMs = 10000;

// bEndorse prints the endorsement on the check after the read; bEject drops
// whatever the printer sent after the line; ImageDisp 0 shows the line.
// Without a status byte within the time limit the read sends the slip end
// command only and leaves sMicrLine as it was.
void readMicr(MicrReadServices services, bool bEndorse, bool bEject, int ImageDisp);

// The start of a read: purge, the clamp delay, the slip station and the MICR
// read command, each in its own write.
void requestMicrRead(PrinterLink &link, std::int16_t iClampDelay);

// The printed result: the heading " MICR Data:  ", the line followed by
// `lineFeeds` LF, then feed seven lines and cut; three writes.
void printMicrData(PrinterLink &link, const Bytes &line, int lineFeeds);

// The endorsement block printed on the check.
void MICRendorse(PrinterLink &link);

} // namespace zel::slips
