// The paper type options of the two-colour tab: which paper the operator
// says is loaded, and what selecting one sends to the printer. The selected
// option is the program's only record of the paper type.
#pragma once

#include "link/bytes.h"
#include "link/commands.h"

#include <array>

namespace zel {

class PrinterLink;

// One per option; two red/black papers share a printer code but not what
// the account summaries allow.
enum class PaperTypeOption { RedBlackQ750, BlueBlackQ740, GreenBlackQ740, RedBlackQ740, Monochrome };

struct PaperTypeChoice
{
    const char *objectName;
    PaperTypeOption option;
    PaperType paperType;
};

// Top to bottom in the "Paper Type" frame.
inline constexpr std::array<PaperTypeChoice, 5> paperTypeChoices{{
    {"rbPaperTypeRB", PaperTypeOption::RedBlackQ750, PaperType::Q750RB},
    {"rbPaperTypeBB", PaperTypeOption::BlueBlackQ740, PaperType::Q740BB},
    {"rbPaperTypeGB", PaperTypeOption::GreenBlackQ740, PaperType::Q740GB},
    {"rbPaperTypeP", PaperTypeOption::RedBlackQ740, PaperType::Q740RB},
    {"rbPaperTypeM", PaperTypeOption::Monochrome, PaperType::Monochrome},
}};

// Every run starts with this one shown, whatever the printer is set to.
inline constexpr PaperTypeOption paperTypeAtStart = PaperTypeOption::Monochrome;

// The paper type command followed by the reset, the one write of a selection.
Bytes paperTypeWrite(PaperTypeOption option);

// Sends paperTypeWrite and waits for the printer to come back from its
// reset; a printer that does not is waited for no longer than the link's
// WaitForPrinter allows.
void selectPaperType(PrinterLink &link, PaperTypeOption option);

} // namespace zel
