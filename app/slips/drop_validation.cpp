/*
 * Prints four fixed validation lines on a deposit slip. It resets the printer, sets the clamp
 * delay and slip station, picks the model's validation position, prints, feeds, and ends through
 * requestStatusAndEndSlip. The order matters: the printer is initialized before any setting is
 * sent.
 */
#include "drop_validation.h"

#include "clamp_delay.h"
#include "link/commands.h"
#include "link/printer_link.h"
#include "shell/global_defs.h"
#include "slip_status_end.h"

namespace zel::slips {
namespace {

// The dot feed sent after the last line, before the end-of-slip select.
constexpr int feedAfterValidation = 0xFF;

// L410 sets its validation position with one command, the other models
// with two.
void selectValidationPosition(PrinterLink &link, const GlobalDefs &defs)
{
    if (defs.bModelL410) {
        link.Transmit(cmd::dc4(0x09));
        return;
    }
    link.Transmit(cmd::gsDc4(0x03));
    link.Transmit(cmd::dc4(0x07));
}

} // namespace

void dropVal(PrinterLink &link, const GlobalDefs &defs)
{
    const Bytes lf = cmd::lineFeed();
    link.PurgeInComm();
    link.Transmit(cmd::initialize());
    link.Transmit(clampDelayCommand(defs.iClampDelay));
    link.Transmit(cmd::selectStation(StationSelect::Slip));
    selectValidationPosition(link, defs);
    link.Transmit(cmd::printMode(PrintMode::Normal));
    link.Transmit(cmd::justify(Justification::Left));
    // Only the first line varies: it starts with defs.sDate as stored. The other lines are fixed
    // text.
    link.Transmit(defs.sDate + "   0123  004  0089" + lf);
    link.Transmit("  ACCT:  01  0023456789002" + lf);
    link.Transmit("      Deposit Amt: $100.00" + lf);
    link.Transmit("               Balance:    $4268.37" + lf);
    link.Transmit(cmd::feedDots(feedAfterValidation));
    link.Transmit(cmd::selectStation(StationSelect::EndSlip));
    requestStatusAndEndSlip(link);
}

} // namespace zel::slips
