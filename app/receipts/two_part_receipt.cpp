/*
 * Prints the two-part retail receipt as a series of transmits. doubleRecpt first copies the
 * current date and time into the shared GlobalDefs. It then sends the body and merchant trailer,
 * then the logo, then the body again with the customer trailer. Both bodies and the customer bar
 * code read the same sDate and sTime, so the two copies show one moment. Each helper ends with
 * print mode normal, but justification and other settings carry over from one call to the next.
 */
#include "two_part_receipt.h"

#include "link/commands.h"
#include "link/prepared_strings.h"
#include "link/printer_link.h"
#include "model_heading.h"
#include "print_logo.h"
#include "receipt_text.h"
#include "shell/global_defs.h"
#include "store_receipt.h"

#include <string>
#include <string_view>

namespace zel {
namespace {

// The spaces are part of the text: they place every price in one column.
constexpr std::array<std::string_view, 4> items = {
    "     Thermal Blanket               14.99",
    "     5-pack Video Tapes             9.47",
    "     Hi-Lo Food Processor          42.95",
    "     Car Care Cleaning kit         28.95",
};
constexpr std::array<std::string_view, 5> totals = {
    "                  Subtotal         96.36", "                 Sales Tax          7.71",
    "                     Total        104.07", "           Amount Tendered        104.07",
    "                    Change          0.00",
};
// Logo number selected before the merchant copy's signature line.
constexpr int signatureLogo = 32;

// Characters of a date or time string, counted from 1.
std::string characters(const std::string &text, std::size_t first, std::size_t count)
{
    // first must be at least 1. A start past the end of the text makes substr throw
    // std::out_of_range, and a count that runs past the end is cut short.
    return text.substr(first - 1, count);
}

void sendSignatureLogo(PrinterLink &link)
{
    link.Transmit(cmd::logoSelect(signatureLogo));
    link.Transmit(cmd::justify(Justification::Centre));
    // The print and the return to the left margin go out one byte at a time.
    const Bytes printAndLeft = cmd::printLogo(0) + cmd::justify(Justification::Left, ParameterForm::Digit);
    // Each byte becomes its own one-byte transmit, so the number of writes equals the length of
    // the joined commands.
    for (char byte : printAndLeft)
        link.Transmit(Bytes(1, byte));
}

} // namespace

std::array<Bytes, 2> dateTimeBarCode(const GlobalDefs &defs)
{
    // With a date text laid out as two-digit month, two-digit day and four-digit year, the date
    // digits are characters 1-2, 4-5 and 10.
    const std::string date =
        characters(defs.sDate, 1, 2) + characters(defs.sDate, 4, 2) + characters(defs.sDate, 10, 1);
    // A time text "09:05:30" gives "090530". With the five date digits this makes the eleven
    // digits of the UPC-A data.
    const std::string time =
        characters(defs.sTime, 1, 2) + characters(defs.sTime, 4, 2) + characters(defs.sTime, 7, 2);
    const Bytes symbol = cmd::barCodeUpcA(date + time);
    constexpr std::size_t dateEnd = 3 + 5; // GS k 00 and the five date digits
    // The first part ends right after the date digits. The second holds the time digits and
    // whatever barCodeUpcA appends after them.
    return {symbol.substr(0, dateEnd), symbol.substr(dateEnd)};
}

void grocRecpt(PrinterLink &link, const GlobalDefs &defs)
{
    const PreparedStrings &s = preparedStrings();
    link.Transmit(s.sDblWide + centredDigit());
    // The heading check picks the title ending; either title is sent double-wide and centred.
    const char *title = storeThermalHeading(defs) ? " Receipt" : " Receipt - Slip";
    link.Transmit(textLine(defs.sModelName + title));
    link.Transmit(cmd::printMode(PrintMode::Normal));
    link.Transmit(textLine(defs.sDate + "  " + defs.sTime));
    link.Transmit(textLine("Store # 173"));
    link.Transmit(s.sFeedLines + byte(0x02));
    for (std::string_view line : items)
        link.Transmit(textLine(line));
    link.Transmit(s.sFeedLines + byte(0x02));
    for (std::string_view line : totals)
        link.Transmit(textLine(line));
    link.Transmit(s.sFeedLines + byte(0x01) + lineFeeds(3));
}

void merchTrail(PrinterLink &link, const GlobalDefs &defs)
{
    const PreparedStrings &s = preparedStrings();
    link.Transmit(s.sDblWide);
    link.Transmit(textLine("* * Merchant  Copy * *"));
    link.Transmit(cmd::printMode(PrintMode::Normal) + s.sFeedLines + byte(0x03));
    // Without the logo the signature line stays centred from the body.
    if (defs.bSignatureLogo)
        sendSignatureLogo(link);
    link.Transmit(textLine("- - - - - - - - - - - - - - - - - - - -"));
    link.Transmit(textLine("          customer signature           ", 4));
    link.Transmit(s.sFeedLines + byte(0x07) + s.sCut);
}

void custTrail(PrinterLink &link, const GlobalDefs &defs)
{
    const PreparedStrings &s = preparedStrings();
    const Bytes normal = cmd::printMode(PrintMode::Normal);
    link.Transmit(s.sDblWide);
    link.Transmit(barCodeSetUp(ParameterForm::Digit));
    // The two parts go out as separate transmits, in order, and together form one UPC-A command.
    for (const Bytes &part : dateTimeBarCode(defs))
        link.Transmit(part);
    link.Transmit(s.sFeedLines + byte(0x01));
    link.Transmit(cmd::barCodeCode39("17310407"));
    link.Transmit(cmd::lineFeed());
    link.Transmit(textLine("* *    Thank You   * *"));
    // Only the middle words switch to normal width, so the stars print double-wide. The second
    // line goes back to normal mode before its feeds.
    link.Transmit("* *    " + normal + " Customer  Copy " + s.sDblWide + textLine("    * *"));
    link.Transmit("* *  " + normal + "Save Receipt for Returns" + s.sDblWide + "  * *" + normal +
                  lineFeeds(4));
    link.Transmit(s.sFeedLines + byte(0x06) + s.sCut);
}

void doubleRecpt(PrinterLink &link, GlobalDefs &defs, const LocalDateTime &now)
{
    link.Transmit(cmd::printMode(PrintMode::Normal));
    // Must come before the first body: both bodies and the customer bar code read sDate and sTime,
    // and taking them once keeps the copies identical.
    takeDateAndTime(defs, now);
    grocRecpt(link, defs);
    merchTrail(link, defs);
    // The logo opens the customer copy, after the merchant copy's cut.
    PrintLogo(link, defs);
    link.Transmit(preparedStrings().sFeedLines + byte(0x02));
    grocRecpt(link, defs);
    custTrail(link, defs);
    // Puts back normal mode and left justification for whatever prints next, since the trailers
    // leave other settings in force.
    link.Transmit(cmd::printMode(PrintMode::Normal) + cmd::justify(Justification::Left) + cmd::escSyn(0x02));
}

} // namespace zel
