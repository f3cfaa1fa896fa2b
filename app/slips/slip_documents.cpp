/*
 * Builds the slip documents from literal text and printer commands. Each function is a straight
 * series of Transmit calls on the link; the only choices made are the partner-name branch and
 * fixed loop counts. Small helpers give runs of blanks and line feeds and the clamped slips'
 * closing form feed. All amounts are fixed text rather than computed values. Only the store line
 * and the personal check read the clock through services.now, while chkDeposit takes its date from
 * defs.sDate.
 */
#include "slip_documents.h"

#include "clamp_delay.h"
#include "endorsement.h"
#include "link/commands.h"
#include "link/prepared_strings.h"
#include "link/printer_link.h"
#include "shell/global_defs.h"
#include "shell/maker_texts.h"

#include <array>
#include <string_view>

namespace zel::slips {
namespace {

// The slips with a clamp delay send this one, whatever the operator chose.
constexpr std::int16_t fixedClampDelay = 5;

// Bytes of `count` spaces; blanks(0) is empty, so a zero-column indent adds nothing.
Bytes blanks(std::size_t count)
{
    return Bytes(count, ' ');
}

Bytes lineFeeds(std::size_t count)
{
    return Bytes(count, '\n');
}

// FF and station select 1 in one write, the end of the clamped slips.
Bytes formFeedAndEndSlip()
{
    // One Transmit carries both, so the form feed and the end-slip select reach the link in a
    // single write.
    return cmd::formFeed() + cmd::selectStation(StationSelect::EndSlip);
}

// "Store # 173  " with the date and time of this moment.
Bytes storeLine(std::size_t indent, const LocalTimeSource &now)
{
    // The clock is read once, so date and time come from the same moment even across a minute
    // boundary.
    const LocalDateTime moment = now();
    return blanks(indent) + "Store # 173  " + dateString(moment) + "  " + timeString(moment);
}

// The check face of MICRCheck, one printed line per column of the check.
constexpr std::array<std::string_view, 30> turnedCheckLines = {
    "         7",      "         6",      "         .",      "         2",      "         1    9",
    "         *    9", "              /", "              5", "              1", "              /",
    "              9", "              0", "       0  ",      "       0 E",      "       1 R",
    "       / E",      "       7 H",      "       6  ",      "         E",      "         M",
    "       D A",      "       N N",      "       A  ",      "         R",      "       E U",
    "       V O",      "       L Y",      "       E ",       "       W ",       "       T ",
};

} // namespace

void chkFrank(const SlipDocumentServices &services)
{
    PrinterLink &link = services.link;
    // Every clamped slip sends clampDelayCommand(5) before selecting the slip station; the
    // operator's iClampDelay is not consulted here.
    link.Transmit(clampDelayCommand(fixedClampDelay));
    link.Transmit(cmd::selectStation(StationSelect::Slip));
    link.Transmit(cmd::gsDc4(0x02));
    link.Transmit(cmd::gsNak(0x04));
    link.Transmit(cmd::printMode(PrintMode::Normal));
    // When oemEditionButRQ120 holds, printFrankingLines is given true.
    printFrankingLines(link, oemEditionButRQ120(services.defs));
    link.Transmit(formFeedAndEndSlip());
}

void chkDeposit(const SlipDocumentServices &services)
{
    PrinterLink &link = services.link;
    link.Transmit(clampDelayCommand(fixedClampDelay));
    link.Transmit(cmd::selectStation(StationSelect::Slip));
    link.Transmit(cmd::feedDots(0x55));
    link.Transmit(cmd::printMode(PrintMode::Normal));
    link.Transmit(blanks(14) + "CHECKING DEPOSIT" + lineFeeds(3));
    // sDate is sent as stored, so its length shifts the columns that follow it on this line.
    link.Transmit(blanks(5) + services.defs.sDate + "   0123  0004  0567  0089    123" + lineFeeds(1));
    link.Transmit("   ACCT     01   2345678909   CH AMT        $100.00" + lineFeeds(1));
    link.Transmit(formFeedAndEndSlip());
}

void chkDepositHoriz(const SlipDocumentServices &services)
{
    PrinterLink &link = services.link;
    link.Transmit(cmd::initialize());
    link.Transmit(cmd::selectStation(StationSelect::Slip));
    link.Transmit(cmd::feedDots(0x4B));
    link.Transmit(cmd::justify(Justification::Left));
    link.Transmit(blanks(5) + "CHECKING DEPOSIT" + lineFeeds(2));
    link.Transmit("10/23/96   0123  004  0089" + lineFeeds(1));
    link.Transmit("  ACCT:  01  0023456789002" + lineFeeds(1));
    link.Transmit("      Deposit Amt: $100.00" + lineFeeds(1));
    // There is no line feed after the balance, so the reverse feed starts from the line the
    // balance sits on.
    link.Transmit(blanks(20) + "Balance:    $4268.37");
    link.Transmit(cmd::reverseFeedLines(0x0C));
    link.Transmit(cmd::formFeed());
    link.Transmit(cmd::printMode(PrintMode::DoubleWide));
    link.Transmit(cmd::initialize());
}

void PersCheck(const SlipDocumentServices &services)
{
    PrinterLink &link = services.link;
    link.Transmit(cmd::selectStation(StationSelect::Slip));
    // PersCheck sends no clamp delay and no form feed; it ends by selecting the end-slip station
    // after the gsDc4 command.
    link.Transmit(cmd::nak(0x04));
    link.Transmit(blanks(48) + dateString(services.now()) + lineFeeds(3));
    link.Transmit("YOUR STORE NAME HERE                                  **77.77" + lineFeeds(2));
    link.Transmit(cmd::nak(0x02));
    link.Transmit("SEVENTY-SEVEN DOLLARS AND SEVENTY-SEVEN CENTS" + lineFeeds(1));
    link.Transmit(cmd::gsDc4(0x0A));
    link.Transmit(cmd::selectStation(StationSelect::EndSlip));
}

void column42(const SlipDocumentServices &services)
{
    PrinterLink &link = services.link;
    const PreparedStrings &strings = preparedStrings();
    const Bytes normal = cmd::printMode(PrintMode::Normal);
    // The partner name starts four columns further left than the maker name.
    const Bytes name = oemEditionButRQ120(services.defs) ? blanks(15) + Bytes(maker::partnerName)
                                                         : blanks(19) + Bytes(maker::name);
    link.Transmit(clampDelayCommand(fixedClampDelay));
    link.Transmit(cmd::selectStation(StationSelect::Slip));
    link.Transmit(strings.sDblWide + name + lineFeeds(2));
    link.Transmit(normal + " " + strings.sDblWide + blanks(12) + "42 Col slip printing" + lineFeeds(2));
    link.Transmit(normal);
    link.Transmit(storeLine(30, services.now) + lineFeeds(2));
    // Six items at 2.29 give the printed subtotal 13.74. An 8% tax on 13.74 is 1.0992, shown as
    // 1.10, and the total is 14.84. These figures are text, so changing the item count means
    // editing the totals by hand.
    for (int item = 0; item < 6; ++item)
        link.Transmit(blanks(23) + "TAXABLE MERCHANDISE                   2.29" + lineFeeds(1));
    link.Transmit(lineFeeds(2));
    // Each totals line starts with the prepared prefix in place of leading blanks.
    const Bytes &totals = strings.sSlipTotalsPrefix;
    link.Transmit(totals + "          SUBTOTAL                  13.74" + lineFeeds(1));
    link.Transmit(totals + "            TAX 8%                   1.10" + lineFeeds(1));
    link.Transmit(totals + "             TOTAL                  14.84" + lineFeeds(1));
    link.Transmit(totals + "   CHARGE TENDERED                  14.84" + lineFeeds(1));
    link.Transmit(totals + "            CHANGE                   0.00" + lineFeeds(2));
    // Two passes print the 42-digit column ruler, each followed by its bar line and a blank line.
    for (int ruler = 0; ruler < 2; ++ruler) {
        link.Transmit(blanks(23) + "123456789012345678901234567890123456789012" + lineFeeds(1));
        link.Transmit(blanks(23) + "|        |         |         |         |" + lineFeeds(2));
    }
    link.Transmit(formFeedAndEndSlip());
}

void longInsForm(const SlipDocumentServices &services)
{
    PrinterLink &link = services.link;
    const Bytes name = oemEditionButRQ120(services.defs) ? blanks(11) + Bytes(maker::partnerName)
                                                         : blanks(16) + Bytes(maker::name);
    const Bytes item = blanks(39) + "TAXABLE MERCHANDISE                  2.29";
    // Each half of the 80-column ruler and bar lines goes in a write of its own.
    const Bytes rulerHalf = "1234567890123456789012345678901234567890";
    const Bytes barsHalf = "         |         |         |         |";
    link.Transmit(cmd::selectStation(StationSelect::Slip));
    link.Transmit(cmd::printMode(PrintMode::DoubleWide));
    link.Transmit(name + lineFeeds(2));
    link.Transmit(blanks(8) + "80 Col. Slip Printing" + lineFeeds(2));
    link.Transmit(cmd::printMode(PrintMode::Normal));
    link.Transmit(storeLine(16, services.now) + lineFeeds(2));
    link.Transmit(cmd::printMode(PrintMode::SmallFont));
    link.Transmit(item + lineFeeds(1));
    link.Transmit(item + lineFeeds(1));
    // Three items: 3 × 2.29 = 6.87, tax .55 rounded from 0.5496, total 7.42, all written as fixed
    // text.
    link.Transmit(item + lineFeeds(2));
    link.Transmit(blanks(50) + "SUBTOTAL                  6.87" + lineFeeds(1));
    link.Transmit(blanks(52) + "TAX 8%                   .55" + lineFeeds(1));
    link.Transmit(blanks(53) + "TOTAL                  7.42" + lineFeeds(1));
    link.Transmit(blanks(43) + "CHARGE TENDERED" + blanks(18) + "7.42" + lineFeeds(1));
    link.Transmit(blanks(52) + "CHANGE                  0.00" + lineFeeds(2));
    // Two 40-column halves make the 80-column line; only the second half carries the line feed.
    link.Transmit(rulerHalf);
    link.Transmit(rulerHalf + lineFeeds(1));
    link.Transmit(barsHalf);
    link.Transmit(barsHalf + lineFeeds(1));
    link.Transmit(cmd::printMode(PrintMode::Normal));
    link.Transmit(cmd::gsDc4(0x05));
    link.Transmit(cmd::selectStation(StationSelect::EndSlip));
    link.Transmit(cmd::initialize());
}

void chekflip(const SlipDocumentServices &services)
{
    PrinterLink &link = services.link;
    link.Transmit(cmd::selectStation(StationSelect::Slip));
    // The flip is sent while the slip station is selected, and the final form feed goes out after
    // the receipt station is selected.
    link.Transmit(cmd::flipCheck());
    link.Transmit(cmd::gsDc4(0x15));
    link.Transmit(cmd::selectStation(StationSelect::Receipt));
    link.Transmit(cmd::formFeed());
}

void MICRCheck(const SlipDocumentServices &services)
{
    PrinterLink &link = services.link;
    link.Transmit(cmd::printMode(PrintMode::Normal));
    // Rotation and upside-down are both switched on before the lines go out; upside-down is
    // switched off only after the form feed.
    link.Transmit(cmd::rotateClockwise(true));
    link.Transmit(cmd::selectStation(StationSelect::Slip));
    link.Transmit(cmd::upsideDown(true));
    link.Transmit(lineFeeds(1));
    link.Transmit(lineFeeds(1));
    // Each of the 30 views is copied into Bytes and sent with its own line feed, one write per
    // line.
    for (std::string_view line : turnedCheckLines)
        link.Transmit(Bytes(line) + lineFeeds(1));
    link.Transmit(cmd::rotateClockwise(false));
    link.Transmit(cmd::printMode(PrintMode::SmallFont));
    link.Transmit(cmd::formFeed());
    link.Transmit(cmd::upsideDown(false));
}

} // namespace zel::slips
