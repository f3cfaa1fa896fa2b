/*
 * Builds the one write that selects a paper type, looked up in paperTypeChoices, then sends it and
 * blocks until the printer comes back from its reset.
 */
#include "paper_type.h"

#include "link/printer_link.h"

#include <algorithm>

namespace zel {

Bytes paperTypeWrite(PaperTypeOption option)
{
    const auto choice = std::ranges::find(paperTypeChoices, option, &PaperTypeChoice::option);
    return cmd::paperType(choice->paperType) + cmd::reset();
}

void selectPaperType(PrinterLink &link, PaperTypeOption option)
{
    link.Transmit(paperTypeWrite(option));
    link.WaitForPrinter();
}

} // namespace zel
