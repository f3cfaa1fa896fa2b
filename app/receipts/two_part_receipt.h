// The "Two Part Receipt": a retail receipt printed as a merchant copy with a
// signature line and a customer copy with the logo and two bar codes, the
// first of which carries the date and time of printing.
#pragma once

#include "link/bytes.h"

#include <array>

namespace zel {

class PrinterLink;
struct GlobalDefs;
struct LocalDateTime;

// Takes the date and time from `now` into sDate and sTime, then sends both
// copies, one command or line per transmit.
void doubleRecpt(PrinterLink &link, GlobalDefs &defs, const LocalDateTime &now);

// The receipt body of both copies; its title names the model.
void grocRecpt(PrinterLink &link, const GlobalDefs &defs);
// The merchant copy's trailer: the signature logo when bSignatureLogo is set,
// the signature line and a cut.
void merchTrail(PrinterLink &link, const GlobalDefs &defs);
// The customer copy's trailer: the date-and-time UPC-A, a CODE39, the thanks
// and a cut.
void custTrail(PrinterLink &link, const GlobalDefs &defs);

// The two transmits of the UPC-A: GS k 00 with month, day and the last year
// digit of sDate; hours, minutes and seconds of sTime with the closing 00.
std::array<Bytes, 2> dateTimeBarCode(const GlobalDefs &defs);

} // namespace zel
