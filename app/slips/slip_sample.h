// The slip sample: a retail slip with a heading, a store line, merchandise
// lines and column rulers in standard and compressed pitch.
#pragma once

namespace zel {
class PrinterLink;
struct GlobalDefs;
struct LocalDateTime;
} // namespace zel

namespace zel::slips {

// Prints the slip with `now` on its store line and the clamp delay setting,
// then asks for the paper status and ends the slip.
void column42_1(PrinterLink &link, const GlobalDefs &defs, const LocalDateTime &now);

} // namespace zel::slips
