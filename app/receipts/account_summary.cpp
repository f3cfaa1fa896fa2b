/*
 * Prints the account summary statements sideways. Each statement column becomes one printed row,
 * read from the bottom line up, and each run of characters with the same attributes is wrapped in
 * their on and off commands. The two bodies turn rotation on, send the rows and then share
 * endStatement. summaryAllowed decides by model and paper type whether a form may print.
 */
#include "account_summary.h"

#include "link/commands.h"
#include "link/prepared_strings.h"
#include "link/printer_link.h"
#include "receipt_text.h"
#include "shell/global_defs.h"
#include "statement_text.h"

#include <array>

namespace zel {
namespace {

// Rows of the normal form in each of its four row writes; the first write
// also carries the justification, print mode and rotation.
constexpr int normalRowWrites[] = {17, 5, 25, 22};

struct AttributeCommands
{
    StatementAttribute attribute;
    Bytes on;
    Bytes off;
};

// In the order the on commands go out; the off commands go out the other way.
const std::array<AttributeCommands, 4> &attributeCommands()
{
    const PreparedStrings &s = preparedStrings();
    // Built on the first call and kept; PreparedStrings must be ready by then.
    static const std::array<AttributeCommands, 4> commands{{
        {Emphasized, s.sBoldOn, s.sBoldOff},
        {Reverse, s.sReverseOn, s.sReverseOff},
        {Underline, s.sUnderlineOn, s.sUnderlineOff},
        {Italic, cmd::italic(true), cmd::italic(false)},
    }};
    return commands;
}

// The run between the on and off commands of its attributes.
Bytes withAttributes(std::uint8_t attributes, const Bytes &run)
{
    Bytes on;
    Bytes off;
    for (const AttributeCommands &commands : attributeCommands())
        if (attributes & commands.attribute) {
            on += commands.on;
            // Off commands are prepended, so they close in reverse order: Emphasized with
            // Underline gives boldOn underlineOn run underlineOff boldOff.
            off.insert(0, commands.off);
        }
    return on + run + off;
}

Bytes statementRow(const Statement &statement, int column)
{
    Bytes row;
    int line = statementLineCount;
    while (line >= 1) {
        const std::uint8_t attributes = statementAttributes(statement, line, column);
        Bytes run;
        for (; line >= 1 && statementAttributes(statement, line, column) == attributes; --line)
            run += statementCharacter(statement, line, column);
        row += withAttributes(attributes, run);
    }
    return row;
}

const Statement &statementOf(SummaryForm form)
{
    return form == SummaryForm::Normal ? normalStatement() : wideStatement();
}

Bytes rowEnd(SummaryForm form)
{
    return form == SummaryForm::Normal ? preparedStrings().sFeed14Dots : cmd::lineFeed();
}

// Feed six lines and cut, rotation off, ESC @.
void endStatement(PrinterLink &link)
{
    const PreparedStrings &s = preparedStrings();
    link.Transmit(s.sFeedLines + byte(0x06) + s.sCut);
    link.Transmit(cmd::rotateClockwise(false, ParameterForm::Digit));
    link.Transmit(cmd::initialize());
}

} // namespace

bool summaryAllowed(SummaryForm form, const GlobalDefs &defs, PaperTypeOption paper)
{
    // These models print both forms on any paper. On the others, the normal form needs RQ110 or
    // monochrome paper, and the wide form is refused only on the two two-colour papers.
    if (defs.bModelK340 || defs.bModelK360 || defs.bModelExtra)
        return true;
    if (form == SummaryForm::Normal)
        return defs.bModelRQ110 || paper == PaperTypeOption::Monochrome;
    return paper != PaperTypeOption::RedBlackQ750 && paper != PaperTypeOption::BlueBlackQ740;
}

Message formatWarning()
{
    return {"These formats do not work unless the printer has been configured for monochrome paper.",
            "Format Warning", MessageIcon::Information, MessageButtons::Ok};
}

std::vector<Bytes> statementRows(SummaryForm form)
{
    const Statement &statement = statementOf(form);
    std::vector<Bytes> rows;
    for (int column = 1; column <= statement.width; ++column)
        rows.push_back(statementRow(statement, column) + rowEnd(form));
    return rows;
}

void acctSummNorm(PrinterLink &link)
{
    const std::vector<Bytes> rows = statementRows(SummaryForm::Normal);
    Bytes write = cmd::justify(Justification::Left) + cmd::printMode(PrintMode::Normal) +
                  cmd::rotateClockwise(true, ParameterForm::Digit);
    auto row = rows.begin();
    // The counts add up to 69, so the normal statement must have at least 69 columns for the
    // iterator to stay in range.
    for (int count : normalRowWrites) {
        for (int i = 0; i < count; ++i)
            write += *row++;
        link.Transmit(write);
        // The first write carries the set-up commands in front of its rows; later writes start
        // empty.
        write.clear();
    }
    link.Transmit(lineFeeds(3));
    endStatement(link);
}

void acctSummWide(PrinterLink &link)
{
    link.Transmit(cmd::justify(Justification::Left));
    link.Transmit(cmd::printMode(PrintMode::Normal));
    link.Transmit(preparedStrings().sDblHigh + cmd::rotateClockwise(true, ParameterForm::Digit));
    for (const Bytes &row : statementRows(SummaryForm::Wide))
        link.Transmit(row);
    link.Transmit(cmd::lineFeed());
    endStatement(link);
}

} // namespace zel
