// The command strings the samples use most, built once and then shared.
#pragma once

#include "bytes.h"

namespace zel {

struct PreparedStrings
{
    Bytes sDblHigh;     // print mode double height
    Bytes sDblWide;     // print mode double width
    Bytes sDblHighWide; // print mode double height and width
    Bytes sBoldOn;
    Bytes sBoldOff;
    Bytes sUnderlineOn;
    Bytes sUnderlineOff;
    Bytes sReverseOn; // white-on-black printing
    Bytes sReverseOff;
    Bytes sCut;          // partial cut
    Bytes sFeedLines;    // feed n lines without its count: the caller appends the count byte
    Bytes sReverseFeed1; // reverse feed one line
    Bytes sFeed14Dots;
    Bytes sBarHeight65;      // bar code height 65 dots
    Bytes sBarWidth3;        // bar code module width 3
    Bytes sHriBelow;         // bar code text below the bars
    Bytes sSlipTotalsPrefix; // ESC DC4 19, before the totals of a slip
};

// The program's one set, built on first use (start-up asks for it first).
const PreparedStrings &preparedStrings();

} // namespace zel
