/*
 * Prints the "Sample" receipt. barcode2 calls the helper steps in a fixed order: logo and model
 * heading, rulers, size lines, attribute lines, then the bar code with the maker text. It finishes
 * with feeds, the end of receipt and the drawer pulse. A print mode left on by one step carries
 * into the next, so each step ends by sending Normal or switching its own attributes off.
 */
#include "feature_sample.h"

#include "link/commands.h"
#include "link/prepared_strings.h"
#include "link/printer_link.h"
#include "model_heading.h"
#include "receipt_text.h"
#include "shell/global_defs.h"
#include "shell/maker_texts.h"

#include <array>
#include <string_view>

namespace zel {
namespace {

// Column rulers of font A (44 columns) and font B (56 columns).
constexpr std::array<std::string_view, 3> fontARuler = {
    "0        1         2         3         4   4",
    "12 4 6 8 0 2 4 6 8 0 2 4 6 8 0 2 4 6 8 0 2 4",
    "|        |         |         |         |   |",
};
// Each ruler is read downward: tens digit, units digit, tick mark. The character at index 9 reads
// 1, 0 and |, marking column 10.
constexpr std::array<std::string_view, 3> fontBRuler = {
    "0        1         2         3         4         5     5",
    "12 4 6 8 0 2 4 6 8 0 2 4 6 8 0 2 4 6 8 0 2 4 6 8 0 2 4 6",
    "|        |         |         |         |         |     |",
};

// RQ110 is counted with the thermal models here, so it gets the one-line "Thermal Printer" heading
// instead of the thermal/impact heading that leaves double width on.
bool thermalHeadingGroup(const GlobalDefs &defs)
{
    return thermalModel(defs) || defs.bModelRQ110;
}

void sendRulers(PrinterLink &link)
{
    // The rulers are wrapped between syn(0x02) at the start and syn(0x0C) at the end.
    link.Transmit(cmd::syn(0x02));
    link.Transmit(cmd::feedLines(1));
    // Every font A line carries Normal mode in the same transmit. The first one therefore ends any
    // double width the heading left on.
    for (std::string_view line : fontARuler)
        link.Transmit(cmd::printMode(PrintMode::Normal) + textLine(line));
    link.Transmit(cmd::feedLines(1));
    // Small font is set once for all three font B lines; Normal at the end restores the size
    // before the size samples.
    link.Transmit(cmd::printMode(PrintMode::SmallFont));
    for (std::string_view line : fontBRuler)
        link.Transmit(textLine(line));
    link.Transmit(cmd::printMode(PrintMode::Normal));
    link.Transmit(cmd::feedLines(1));
    link.Transmit(cmd::syn(0x0C));
}

void sendSizes(PrinterLink &link, const PreparedStrings &s)
{
    // Each size line sets its own size, so without the Normal at the end the double height and
    // width would carry into the attribute lines.
    link.Transmit(centredDigit() + s.sDblHigh + textLine("Double High"));
    link.Transmit(centredDigit() + s.sDblWide + textLine("Double Wide"));
    link.Transmit(centredDigit() + s.sDblHighWide + textLine("Both High and Wide", 2));
    link.Transmit(cmd::printMode(PrintMode::Normal));
}

void sendAttributes(PrinterLink &link, const PreparedStrings &s)
{
    // Italic comes from the command builders; bold, underline and reverse come from the prepared
    // strings.
    const Bytes italicOn = cmd::italic(true);
    const Bytes italicOff = cmd::italic(false);
    link.Transmit(centredDigit() + italicOn + "Italic Text" + italicOff + cmd::lineFeed());
    link.Transmit(centredDigit() + s.sBoldOn + textLine("Bold Text") + s.sBoldOff);
    link.Transmit(centredDigit() + s.sUnderlineOn + textLine("Underlined Text") + s.sUnderlineOff);
    link.Transmit(centredDigit() + s.sReverseOn + s.sBoldOn + "Reverse Video Text" + s.sBoldOff +
                  s.sReverseOff + cmd::lineFeed());
    // The features are switched on one after another, so "too!" prints with all four at once. All
    // four are switched off before the line feed.
    link.Transmit(centredDigit() + "You " + italicOn + "can " + s.sBoldOn + "mix " + s.sUnderlineOn +
                  "features " + s.sReverseOn + "too!" + italicOff + s.sBoldOff + s.sUnderlineOff +
                  s.sReverseOff + cmd::lineFeed());
}

void sendBarCodeAndAddress(PrinterLink &link, const GlobalDefs &defs)
{
    link.Transmit(cmd::syn(0x02));
    link.Transmit(cmd::feedLines(2));
    link.Transmit(cmd::printMode(PrintMode::Normal));
    link.Transmit(barCodeSetUp(ParameterForm::Digit));
    link.Transmit(centredDigit());
    link.Transmit(cmd::barCodeSymbology0A());
    // OEM editions other than RQ120 encode the partner name and country and return at once, so
    // they print no address block. The others encode the one-line contact and follow it with the
    // address after nak(0x15).
    if (oemEditionButRQ120(defs)) {
        link.Transmit(
            cmd::barCodeData0A(std::string(maker::partnerName) + std::string(maker::partnerCountry)));
        return;
    }
    link.Transmit(cmd::barCodeData0A(maker::oneLineContact()));
    link.Transmit(cmd::nak(0x15) + textLine(maker::name) + textLine(maker::street) +
                  textLine(maker::townLine()) + Bytes(maker::telephone));
}

} // namespace

void barcode2(PrinterLink &link, const GlobalDefs &defs)
{
    const PreparedStrings &s = preparedStrings();
    // The double width of a thermal/impact heading stays on until the first
    // ruler line ends it.
    printLogoAndModelHeading(link, defs, thermalHeadingGroup(defs));
    sendRulers(link);
    sendSizes(link, s);
    sendAttributes(link, s);
    sendBarCodeAndAddress(link, defs);
    // Nine line feeds come before the end of receipt, followed by the drawer pulse.
    link.Transmit(lineFeeds(9));
    link.Transmit(cmd::endOfReceipt());
    link.Transmit(cmd::drawerKick(0x64));
}

} // namespace zel
