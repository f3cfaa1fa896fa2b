// The slip-station documents of the slip/MICR tab: each is a fixed series of
// writes to the printer and reads no answer.
#pragma once

#include "job_forward.h"
#include "shell/date_time_strings.h"

namespace zel::slips {

struct SlipDocumentServices
{
    PrinterLink &link;
    const GlobalDefs &defs; // sDate, the model and edition flags
    // Read when a line that prints the current date or time is sent.
    LocalTimeSource now;
};

// "Frank Check (Back)": the endorsement on the back of a check.
void chkFrank(const SlipDocumentServices &services);
// "Deposit Slip": the checking deposit slip, dated with sDate.
void chkDeposit(const SlipDocumentServices &services);
// A deposit slip printed across the slip; no button sends it.
void chkDepositHoriz(const SlipDocumentServices &services);
// "Print Check (Face)": the personal check face.
void PersCheck(const SlipDocumentServices &services);
// "42 Column Slip".
void column42(const SlipDocumentServices &services);
// "80 Column Slip", in the small font.
void longInsForm(const SlipDocumentServices &services);
// "Flip Only": turns the check over and ends on the receipt station.
void chekflip(const SlipDocumentServices &services);
// A check face printed turned and upside down, one line per column; no
// button sends it.
void MICRCheck(const SlipDocumentServices &services);

} // namespace zel::slips
