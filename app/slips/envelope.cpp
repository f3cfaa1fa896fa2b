/*
 * Prints the addressee block on an envelope turned clockwise and upside down. It enters that mode
 * with two 0xFA dot feeds and three LFs, sends eighteen rows, then undoes the turn before
 * initialize, form feed, clamp release and end-of-slip select. Row width and the feed between rows
 * depend on takesNarrowRows.
 */
#include "envelope.h"

#include "link/commands.h"
#include "link/printer_link.h"
#include "shell/global_defs.h"

#include <array>

namespace zel::slips {
namespace {

// The rows as printed, first to last. Read from the last row up, the third
// character spells the addressee, the second the street and the first the
// town, because the block is printed turned and upside down.
constexpr std::array<const char *, 18> rowGroups{" A ", " S ", "4UR", "0 E", "9TM", "9EO",
                                                 "1ET", " RS", ".TU", "ESC", "DY ", " N.",
                                                 ",AQ", "R  ", "E4N", "V3H", "020", "D1J"};

// Row sizes: wide rows are 5 + 3 + 11 = 19 characters, narrow rows 7 + 3 + 11 = 21.
constexpr int wideRowIndent = 5;
constexpr int narrowRowIndent = 7;
constexpr int rowTrail = 11;
constexpr int feedBeforeRows = 0xFA;
constexpr int wideRowFeed = 0x00;
constexpr int narrowRowFeed = 0x0D;

// True when either the K330 flag or the RQ130 flag is set.
bool takesNarrowRows(const GlobalDefs &defs)
{
    return defs.bModelK330 || defs.bModelRQ130;
}

void startTurnedPrinting(PrinterLink &link)
{
    link.Transmit(cmd::selectStation(StationSelect::Slip));
    link.Transmit(cmd::printMode(PrintMode::Normal));
    link.Transmit(cmd::upsideDown(true));
    link.Transmit(cmd::rotateClockwise(true));
    link.Transmit(cmd::feedDots(feedBeforeRows));
    link.Transmit(cmd::feedDots(feedBeforeRows));
    link.Transmit(Bytes(3, '\n'));
}

void sendRows(PrinterLink &link, bool narrow)
{
    // Narrow rows stay in normal mode. Wide rows switch to double width and also send SYN 00.
    if (narrow) {
        link.Transmit(cmd::printMode(PrintMode::Normal));
    } else {
        link.Transmit(cmd::printMode(PrintMode::DoubleWide));
        link.Transmit(cmd::syn(0x00));
    }
    const Bytes indent(narrow ? narrowRowIndent : wideRowIndent, ' ');
    const Bytes trail(rowTrail, ' ');
    const Bytes rowFeed = cmd::feedDots(narrow ? narrowRowFeed : wideRowFeed);
    for (std::size_t row = 0; row < rowGroups.size(); ++row) {
        link.Transmit(indent + rowGroups[row] + trail);
        const bool last = row + 1 == rowGroups.size();
        // The last row is always followed by the wide feed of 0, even when narrow rows are used.
        link.Transmit(last ? cmd::feedDots(wideRowFeed) : rowFeed);
    }
}

void endTurnedPrinting(PrinterLink &link)
{
    // Rotation and upside-down printing are switched off before initialize, form feed and clamp
    // release.
    link.Transmit(cmd::feedDots(0xFA));
    link.Transmit(cmd::printMode(PrintMode::Normal));
    link.Transmit(cmd::feedDots(0x0D));
    link.Transmit(cmd::feedDots(0xFA));
    link.Transmit(cmd::printMode(PrintMode::SmallFont));
    link.Transmit(cmd::rotateClockwise(false));
    link.Transmit(cmd::upsideDown(false));
    link.Transmit(cmd::initialize());
    link.Transmit(cmd::formFeed());
    link.Transmit(cmd::clampRelease());
    link.Transmit(cmd::selectStation(StationSelect::EndSlip));
}

} // namespace

void printEnvelope(PrinterLink &link, const GlobalDefs &defs)
{
    startTurnedPrinting(link);
    sendRows(link, takesNarrowRows(defs));
    endTurnedPrinting(link);
}

} // namespace zel::slips
