// The top of the receipts that open with the stored logo and the printer's
// model name in large print.
#pragma once

namespace zel {

class PrinterLink;
struct GlobalDefs;

// The single-station thermal models K340, K350, K360 and K370; each document
// adds the partner models it counts with them.
bool thermalModel(const GlobalDefs &defs);

// The stored logo, then the model name and "Thermal Printer" centred in double
// height and width; with `thermalHeading` false, "Thermal/Impact Printer" and
// two double-width lines that stay double width until the next print mode.
void printLogoAndModelHeading(PrinterLink &link, const GlobalDefs &defs, bool thermalHeading);

} // namespace zel
