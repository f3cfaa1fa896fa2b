/*
 * Builds the prepared command strings once, on the first call to preparedStrings(), and hands
 * every later caller that same set. Each field comes from a command builder, except the feed-lines
 * prefix, which is raw bytes that callers complete.
 */
#include "prepared_strings.h"

#include "commands.h"

namespace zel {
namespace {

PreparedStrings buildPreparedStrings()
{
    PreparedStrings s;
    s.sDblHigh = cmd::printMode(PrintMode::DoubleHigh);
    s.sDblWide = cmd::printMode(PrintMode::DoubleWide);
    s.sDblHighWide = cmd::printMode(PrintMode::DoubleHighWide);
    s.sBoldOn = cmd::emphasized(true);
    s.sBoldOff = cmd::emphasized(false);
    s.sUnderlineOn = cmd::underline(true);
    s.sUnderlineOff = cmd::underline(false);
    s.sReverseOn = cmd::whiteOnBlack(true);
    s.sReverseOff = cmd::whiteOnBlack(false);
    s.sCut = cmd::partialCut();
    s.sFeedLines = hex("1B 64");
    s.sReverseFeed1 = cmd::reverseFeedLines(1);
    s.sFeed14Dots = cmd::feedDots(14);
    s.sBarHeight65 = cmd::barCodeHeight(65);
    s.sBarWidth3 = cmd::barCodeWidth(3);
    s.sHriBelow = cmd::hriPosition(HriPosition::Below);
    s.sSlipTotalsPrefix = cmd::escDc4(0x19);
    return s;
}

} // namespace

const PreparedStrings &preparedStrings()
{
    // A function-local static is initialized once, on the first call, even when threads race for
    // it; later calls return the same object.
    static const PreparedStrings strings = buildPreparedStrings();
    return strings;
}

} // namespace zel
