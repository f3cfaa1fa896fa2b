/*
 * Holds the two bank statements as fixed text tables with attribute rectangles, and answers
 * per-cell lookups on them. normalStatement and wideStatement pair each 22-line table with its
 * width and regions. statementCharacter and statementAttributes take a line and column counted
 * from 1. They return the character and the OR of every region covering that cell. Compile-time
 * checks keep every line and region inside its statement's width and line count.
 */
#include "statement_text.h"

namespace zel {
namespace {

// Both bits at once: the normal statement's greeting is bold and reversed, the wide one's only
// reversed.
constexpr std::uint8_t emphasizedReverse = Emphasized | Reverse;

constexpr std::array<std::string_view, statementLineCount> normalLines = {
    "ACCOUNT NUMBER:    038261151100            DATE OF ISSUE:    10/03/98",
    "ACCOUNT TITLE:     CHECKING ACCOUNT",
    "CARD NUMBER:       12345678901234567890",
    "",
    "MR. and MS. BERTIL VANTRE             *************************",
    "5298 BLUEMOOR COURT WEST APT 2        ASK FOR INFORMATION ABOUT",
    "HARLOCK MEADOWS TOWNHOUSES              OUR LOW INTEREST RATE",
    "ANYTOWN,  ANYSTATE  98765-4321            AUTOMOBILE LOANS!",
    "                                      *************************",
    "",
    "DATE       WITHDRAWALS  DEPOSITS    DESCRIPTION              BALANCE",
    "",
    "09/13/98         25.00              ATM FAST CASH            2,666.50",
    "09/19/98         25.00              ATM FAST CASH            2,641.50",
    "09/26/98        105.00              TRAVELLER'S CHECKS       2,536.50",
    "09/30/98                1,152.34    AUTOMATIC PAYROLL        3,688.84",
    "10/03/98         10.00              ATM CASH WITHDRAWAL      3,678.84",
    "10/12/98         30.00              ATM CASH WITHDRAWAL      3,648.84",
    "10/17/98         30.00              ATM CASH WITHDRAWAL      3,618.84",
    "",
    "",
    "                        HAVE A NICE DAY!",
};

// The same statement with its columns squeezed so every line fits in 58.
constexpr std::array<std::string_view, statementLineCount> wideLines = {
    "ACCOUNT NUMBER:  038261151100       DATE OF ISSUE:10/04/98",
    "ACCOUNT TITLE:   CHECKING ACCOUNT",
    "CARD NUMBER:     12345678901234567890",
    "",
    "MR. and MS. BERTIL VANTRE        *************************",
    "5298 BLUEMOOR COURT WEST         ASK FOR INFORMATION ABOUT",
    "HARLOCK MEADOWS TOWNHOUSES         OUR LOW INTEREST RATE",
    "ANYTOWN,  ANYSTATE 98765-4321        AUTOMOBILE LOANS!",
    "                                 *************************",
    "",
    "DATE     WITHDRAWALS DEPOSITS DESCRIPTION         BALANCE",
    "",
    "09/13/98       25.00          ATM FAST CASH       2,666.50",
    "09/19/98       25.00          ATM FAST CASH       2,641.50",
    "09/26/98      105.00          TRAVELLER'S CHECKS  2,536.50",
    "09/30/98             1,152.34 AUTOMATIC PAYROLL   3,688.84",
    "10/03/98       10.00          ATM CASH WITHDRAWAL 3,678.84",
    "10/12/98       30.00          ATM CASH WITHDRAWAL 3,648.84",
    "10/17/98       30.00          ATM CASH WITHDRAWAL 3,618.84",
    "",
    "",
    "                       HAVE A NICE DAY!",
};

// The holder's name skips the blank between "MR." and "and"; the headings
// are underlined letter for letter, without the blanks between them.
constexpr AttributeRegion normalRegions[] = {
    {Emphasized, 5, 5, 1, 3},    {Emphasized, 5, 5, 5, 25},   {emphasizedReverse, 22, 22, 25, 40},
    {Underline, 11, 11, 1, 4},   {Underline, 11, 11, 12, 22}, {Underline, 11, 11, 25, 32},
    {Underline, 11, 11, 37, 47}, {Underline, 11, 11, 62, 68}, {Italic, 5, 9, 39, 63},
};

constexpr AttributeRegion wideRegions[] = {
    {Emphasized, 5, 5, 1, 3},    {Emphasized, 5, 5, 5, 26},   {Reverse, 22, 22, 24, 39},
    {Underline, 11, 11, 1, 4},   {Underline, 11, 11, 10, 20}, {Underline, 11, 11, 22, 29},
    {Underline, 11, 11, 31, 41}, {Underline, 11, 11, 51, 57}, {Italic, 5, 9, 34, 58},
    {Italic, 10, 10, 34, 41},    {Italic, 10, 10, 51, 57},
};

constexpr bool fitsWidth(const std::array<std::string_view, statementLineCount> &lines,
                         std::span<const AttributeRegion> regions, int width)
{
    for (std::string_view line : lines)
        if (line.size() > static_cast<std::size_t>(width))
            return false;
    for (const AttributeRegion &region : regions)
        if (region.firstColumn < 1 || region.lastColumn > width || region.firstLine < 1 ||
            region.lastLine > statementLineCount)
            return false;
    return true;
}

static_assert(fitsWidth(normalLines, normalRegions, 69));
static_assert(fitsWidth(wideLines, wideRegions, 58));

} // namespace

const Statement &normalStatement()
{
    // A static constexpr object, so the returned reference stays valid for the whole program.
    static constexpr Statement statement{normalLines, 69, normalRegions};
    return statement;
}

const Statement &wideStatement()
{
    static constexpr Statement statement{wideLines, 58, wideRegions};
    return statement;
}

char statementCharacter(const Statement &statement, int line, int column)
{
    // Lines count from 1. A line outside 1 to 22, 0 included, makes at() throw std::out_of_range.
    const std::string_view text = statement.lines.at(static_cast<std::size_t>(line - 1));
    const auto index = static_cast<std::size_t>(column - 1);
    // A column past the line's text reads as a blank, such as column 69 of the 68-character
    // heading line.
    return index < text.size() ? text[index] : ' ';
}

std::uint8_t statementAttributes(const Statement &statement, int line, int column)
{
    std::uint8_t attributes = 0;
    for (const AttributeRegion &region : statement.regions)
        if (line >= region.firstLine && line <= region.lastLine && column >= region.firstColumn &&
            column <= region.lastColumn)
            attributes |= region.attributes;
    return attributes;
}

} // namespace zel
