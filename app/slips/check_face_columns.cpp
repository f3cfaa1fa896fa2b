/*
 * Pairs the check-face column strings with the parameter of ESC DC4 into four groups, and sends a
 * group string by string. Each string goes out in array order as one write: ESC DC4 n, the text,
 * then the prepared one-line reverse feed. Groups A and C share the same texts and differ only in
 * n.
 */
#include "check_face_columns.h"

#include "link/commands.h"
#include "link/prepared_strings.h"
#include "link/printer_link.h"

#include <array>

namespace zel::slips {
namespace {

// The spans in the groups point into these namespace-scope arrays, so they stay valid for as long
// as the program runs.
constexpr std::array<std::string_view, 17> payeeAndWords{
    "     S T  ", "     T W      ", "     O E  ", "     R L      ", "     E V  ", "       E      ",
    "     N    ", "     A A      ", "     M N  ", "     E D      ", "          ", "     H 6      ",
    "     E 7  ", "     R /      ", "     E 1  ", "       0      ", "       0  ",
};

constexpr std::array<std::string_view, 18> dateAndFigures{
    " F     ", " E     ", " B     ", "       ", " 1     ", " 1     ", "       ", " 2     ", " 0     ",
    " 0    *", " 1    *", "      *", "      *", "      1", "      2", "      .", "      6", "      7",
};

constexpr std::array<std::string_view, 12> olderDateAndFigures{
    "   O         ", "   C         ", "   T      ", "      *   ", "   0  *    ", "   4  *  ",
    "      *  ",     "   1  1  ",     "   9  2  ",  "   9  .  ",  "   8  6  ",   "      7  ",
};

} // namespace

ColumnGroup columnGroupA()
{
    return {0x12, payeeAndWords};
}

ColumnGroup columnGroupB()
{
    return {0x11, dateAndFigures};
}

ColumnGroup columnGroupC()
{
    return {0x22, payeeAndWords};
}

ColumnGroup columnGroupD()
{
    return {0x21, olderDateAndFigures};
}

void printColumns(PrinterLink &link, const ColumnGroup &group)
{
    // The reverse feed is read once per call and appended to every string of the group.
    const Bytes &reverseFeed = preparedStrings().sReverseFeed1;
    for (std::string_view text : group.texts)
        link.Transmit(cmd::escDc4(group.n) + Bytes(text) + reverseFeed);
}

} // namespace zel::slips
