/*
 * Prints stored logo 29 centred in unidirectional mode, then restores left justification and
 * bidirectional printing.
 */
#include "print_logo.h"

#include "link/commands.h"
#include "link/printer_link.h"
#include "shell/global_defs.h"

namespace zel {
namespace {

constexpr int storedLogo = 29;

} // namespace

void PrintLogo(PrinterLink &link, const GlobalDefs &defs)
{
    link.Transmit(cmd::logoSelect(storedLogo));
    link.Transmit(cmd::unidirectional(true));
    link.Transmit(cmd::justify(Justification::Centre));
    // Only the low byte of iLogoPrintMode goes out as the mode parameter.
    link.Transmit(cmd::printLogo(defs.iLogoPrintMode & 0xFF));
    link.Transmit(cmd::justify(Justification::Left));
    link.Transmit(cmd::unidirectional(false));
}

} // namespace zel
