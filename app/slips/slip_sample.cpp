/*
 * Prints the slip sample in this order: a heading with the store name and clock, three merchandise
 * lines, then rulers at standard and compressed pitch. It closes with a form feed and end-slip
 * select, followed by the paper status wait of requestStatusAndEndSlip.
 */
#include "slip_sample.h"

#include "clamp_delay.h"
#include "link/commands.h"
#include "link/prepared_strings.h"
#include "link/printer_link.h"
#include "shell/date_time_strings.h"
#include "shell/global_defs.h"
#include "shell/maker_texts.h"
#include "slip_status_end.h"

namespace zel::slips {
namespace {

// The partner's longer name starts two columns further left.
Bytes storeName(const GlobalDefs &defs)
{
    // bModelRQ130 alone picks the partner name, with 4 leading blanks against 6.
    return defs.bModelRQ130 ? Bytes(4, ' ') + Bytes(maker::partnerName) : Bytes(6, ' ') + Bytes(maker::name);
}

// DC4 05 goes to L410 and K330 (and the partner model RQ130) only.
bool sendsDc4Five(const GlobalDefs &defs)
{
    return defs.bModelL410 || defs.bModelK330 || defs.bModelRQ130;
}

void sendHeading(PrinterLink &link, const GlobalDefs &defs, const LocalDateTime &now)
{
    const Bytes lf = cmd::lineFeed();
    const Bytes &doubleWide = preparedStrings().sDblWide;
    link.Transmit(doubleWide + storeName(defs) + lf + lf);
    link.Transmit(doubleWide + "  Slip Print Sample" + lf + lf);
    link.Transmit(cmd::printMode(PrintMode::Normal));
    // The date and the time both come from the `now` the caller passed.
    link.Transmit("     Store # 173  " + dateString(now) + "  " + timeString(now) + lf + lf);
}

void sendItems(PrinterLink &link)
{
    const Bytes lf = cmd::lineFeed();
    for (int item = 0; item < 3; ++item)
        link.Transmit("  TAXABLE MERCHANDISE                2.29" + lf);
    link.Transmit(lf + lf);
}

void sendRulers(PrinterLink &link)
{
    const Bytes lf = cmd::lineFeed();
    link.Transmit("Standard pitch" + lf);
    link.Transmit("123456789012345678901234567890123456789012" + lf);
    link.Transmit("         |         |         |         |   " + lf + lf);
    // Small font stays set through the compressed ruler, which runs to 51 digits against 42 in
    // standard pitch.
    link.Transmit(cmd::printMode(PrintMode::SmallFont));
    link.Transmit("Compressed Pitch" + lf);
    link.Transmit("123456789012345678901234567890123456789012345678901" + lf);
    link.Transmit("         |         |         |         |         |" + lf + lf);
}

} // namespace

void column42_1(PrinterLink &link, const GlobalDefs &defs, const LocalDateTime &now)
{
    // Input is purged first, and the clamp delay here is the operator's iClampDelay, not a fixed
    // value.
    link.PurgeInComm();
    link.Transmit(clampDelayCommand(defs.iClampDelay));
    link.Transmit(cmd::selectStation(StationSelect::Slip));
    if (sendsDc4Five(defs))
        link.Transmit(cmd::dc4(0x05));
    sendHeading(link, defs, now);
    sendItems(link);
    sendRulers(link);
    // The form feed and the end-slip select go in one write, before the status request.
    link.Transmit(cmd::formFeed() + cmd::selectStation(StationSelect::EndSlip));
    requestStatusAndEndSlip(link);
}

} // namespace zel::slips
