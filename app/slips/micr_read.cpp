/*
 * Reads a check's MICR line and, depending on the flags, endorses the check, prints the line,
 * shows it and stores it. requestMicrRead starts every read, including the one in FullCycle. The
 * status byte and the line come from readMicrStatus and readMicrLine, with symbols mapped to
 * letters here.
 */
#include "micr_read.h"

#include "clamp_delay.h"
#include "endorsement.h"
#include "link/commands.h"
#include "link/prepared_strings.h"
#include "link/printer_link.h"
#include "micr_line.h"
#include "micr_reply.h"
#include "micr_status.h"
#include "shell/global_defs.h"

namespace zel::slips {
namespace {

constexpr int lineFeedsAfterLine = 10;
constexpr int linesFedBeforeCut = 7;

} // namespace

void requestMicrRead(PrinterLink &link, std::int16_t iClampDelay)
{
    link.PurgeInComm();
    link.Transmit(clampDelayCommand(iClampDelay));
    link.Transmit(cmd::selectStation(StationSelect::Slip));
    link.Transmit(cmd::micrRead());
}

void printMicrData(PrinterLink &link, const Bytes &line, int lineFeeds)
{
    const PreparedStrings &strings = preparedStrings();
    link.Transmit(" MICR Data:  " + cmd::lineFeed() + cmd::lineFeed());
    link.Transmit(line + Bytes(static_cast<std::size_t>(lineFeeds), '\n'));
    // Feeds linesFedBeforeCut lines, then cuts, all in one write after the line.
    link.Transmit(strings.sFeedLines + byte(linesFedBeforeCut) + strings.sCut);
}

void readMicr(MicrReadServices services, bool bEndorse, bool bEject, int ImageDisp)
{
    PrinterLink &link = services.link;
    requestMicrRead(link, services.defs.iClampDelay);

    const std::optional<std::uint8_t> status = readMicrStatus(link, micrStatusWaitMs);
    // With no status byte, the read only ends the slip: nothing is printed and sMicrLine is
    // unchanged.
    if (!status) {
        link.Transmit(cmd::slipEnd());
        return;
    }
    // An error status shows its box, but the read still takes and prints whatever line follows.
    if (const auto message = micrStatusMessage(*status))
        services.prompter.show(*message);

    const Bytes line = readMicrLine(link, MicrSymbols::Mapped);
    if (!micrLineComplete(line))
        services.prompter.show(micrIncompleteMessage());
    if (bEndorse)
        MICRendorse(link);
    if (bEject)
        link.PurgeInComm();
    link.Transmit(cmd::selectStation(StationSelect::EndSlip));
    printMicrData(link, line, lineFeedsAfterLine);
    // The window gets the line without its CR. sMicrLine keeps the mapped line with its CR, or an
    // empty line after an overflow.
    if (ImageDisp == 0)
        services.display.showMicrLine(withoutLineEnd(line));
    services.defs.sMicrLine = line;
}

void MICRendorse(PrinterLink &link)
{
    // Two LFs and a 0x0E dot feed come before the block; a 0x04 dot feed follows its first line.
    link.Transmit(cmd::lineFeed() + cmd::lineFeed() + cmd::feedDots(0x0E));
    printEndorsementLines(link, cmd::feedDots(0x04));
}

} // namespace zel::slips
