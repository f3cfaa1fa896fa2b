// The stored logo at the top of most receipt samples.
#pragma once

namespace zel {

class PrinterLink;
struct GlobalDefs;

// Prints stored logo 29 centred, unidirectionally, in six transmits, with the
// mode byte taken from iLogoPrintMode. Leaves the justification left.
void PrintLogo(PrinterLink &link, const GlobalDefs &defs);

} // namespace zel
