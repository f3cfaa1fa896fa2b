/*
 * Prints the common receipt top: the stored logo, centring, two feeds and the model name in double
 * height and width, then one of two headings. thermalModel returns true only when one of the four
 * model flags is set.
 */
#include "model_heading.h"

#include "link/commands.h"
#include "link/prepared_strings.h"
#include "link/printer_link.h"
#include "print_logo.h"
#include "receipt_text.h"
#include "shell/global_defs.h"

namespace zel {

bool thermalModel(const GlobalDefs &defs)
{
    return defs.bModelK340 || defs.bModelK350 || defs.bModelK360 || defs.bModelK370;
}

void printLogoAndModelHeading(PrinterLink &link, const GlobalDefs &defs, bool thermalHeading)
{
    const PreparedStrings &s = preparedStrings();
    PrintLogo(link, defs);
    link.Transmit(centredDigit());
    link.Transmit(lineFeeds(2));
    link.Transmit(s.sDblHighWide + textLine(defs.sModelName, 2));
    if (thermalHeading) {
        link.Transmit(s.sDblHighWide + textLine("Thermal Printer", 2));
        // Normal mode ends the double size here, so the thermal branch leaves no mode on.
        link.Transmit(cmd::printMode(PrintMode::Normal));
        return;
    }
    link.Transmit(s.sDblHighWide + textLine("Thermal/Impact Printer", 2));
    link.Transmit(cmd::printMode(PrintMode::Normal));
    // Normal mode is sent only before the two double-width lines, so double width stays on for the
    // caller to end.
    link.Transmit(s.sDblWide + textLine(" Two Heads are Better"));
    link.Transmit(s.sDblWide + textLine(" Than One"));
}

} // namespace zel
