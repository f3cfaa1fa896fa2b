/*
 * Sends the supermarket sample receipt one command or line per transmit. The order is: logo start,
 * model heading, store lines, item groups, coupons and totals, order summary, a reverse-print
 * savings banner, thank-you lines, an EAN-13 bar code and a drawer pulse. The receipt's contents
 * sit in constexpr tables handed to shared helpers. The Senior print differs in four places: the
 * printer is initialized and centred before the logo, the heading is double high and wide, the
 * items print in a large emphasized mode that stays on, and character size is reset at the end.
 */
#include "supermarket_receipt.h"

#include "link/commands.h"
#include "link/printer_link.h"
#include "model_heading.h"
#include "print_logo.h"
#include "receipt_text.h"
#include "shell/global_defs.h"
#include "store_receipt.h"

#include <array>
#include <string>
#include <string_view>

namespace zel {
namespace {

// The fields run name, price, mark, then a detail text. The detail is empty for most items; some
// grocery and meat rows carry weight, multi-buy or deposit text.
constexpr StoreItem dairy[] = {
    {"ABC Sr Crm 16z", "1.29", "*", ""},
    {"ABC Vim One Mlk", "1.19", "*", ""},
    {"ABC Lg Eggs Dz", "1.89", "*", ""},
    {"Cottage Chs 24z", "2.49", "*", ""},
};
constexpr StoreItem frozen[] = {
    {"Peas 16z", "0.99", "*", ""},
    {"Pizza Pepperoni", "4.99", "T", ""},
    {"Fish Sticks", "3.49", "*", ""},
};
constexpr StoreItem grocery[] = {
    {"Red Grapes", "2.77", "*", "  2.15 lb @ 1/1.29"},
    {"Pasta Sauce", "1.50", "*", "  1 @ 2/3.00"},
    {"Club Soda 2L", "0.99", "T", " Deposit                       0.05*"},
    {"Bananas", "1.01", "*", ""},
};
constexpr StoreItem meat[] = {
    {"Turkey Sliced", "2.50", "*", "  1 @ 2/5.00"},
    {"Hot Dogs", "2.00", "*", "  3 @ 3/2.00"},
};
constexpr StoreGroups groups{dairy, frozen, grocery, meat};
// One blank before the name, the price ending in column 43, the mark in 44.
constexpr ItemColumns itemColumns{1, 43};

constexpr std::array<std::string_view, 4> coupons = {
    "  VCP                                  0.30",
    "  VCP Bonus                            0.30",
    "  VCP                                  0.30",
    "  VCP Bonus                            0.30",
};
constexpr std::array<std::string_view, 5> totals = {
    "Subtotal                             109.61", "Chck Tnd                             109.61",
    "Subtotal                             105.61", "Tax Paid                               3.65",
    "Change                                 0.00",
};
constexpr std::array<std::string_view, 5> orderSummary = {
    "Order Summary",
    "  14 Items                           105.61",
    "  VCPN Tend                            0.60",
    "  Bnus Tend                            0.60",
    "  Coupon Total                         1.20",
};

void sendStart(PrinterLink &link, GlobalDefs &defs, SupermarketPrint print)
{
    // The logo print mode is set in defs before anything is sent, for both prints.
    setLogoMode0(defs);
    if (print == SupermarketPrint::Senior) {
        link.Transmit(cmd::initialize());
        link.Transmit(centredDigit());
        PrintLogo(link, defs);
    } else {
        PrintLogo(link, defs);
        // The Standard print starts with the logo as the printer stands, then feeds 0x32 dots.
        link.Transmit(cmd::feedDots(0x32));
    }
}

void sendHeading(PrinterLink &link, const GlobalDefs &defs, SupermarketPrint print)
{
    link.Transmit(lineFeeds(2));
    link.Transmit(cmd::justify(Justification::Centre));
    link.Transmit(cmd::printMode(print == SupermarketPrint::Senior ? PrintMode::DoubleHighWide
                                                                   : PrintMode::DoubleWide));
    // A thermal heading is one line followed by two feeds. Otherwise it is two lines,
    // Thermal/Impact and Printer, with the second taking two feeds. The model name line comes
    // first in either case.
    const Bytes kind = storeThermalHeading(defs) ? textLine("Thermal Printer", 2)
                                                 : textLine("Thermal/Impact") + textLine("Printer", 2);
    link.Transmit(textLine(defs.sModelName) + kind);
    // Size, mode and justification go back to normal before the store lines.
    link.Transmit(cmd::characterSizeNormal());
    link.Transmit(cmd::printMode(PrintMode::Normal));
    link.Transmit(cmd::justify(Justification::Left));
}

void sendStoreLines(PrinterLink &link, const GlobalDefs &defs)
{
    // Sent without a line end, so the textLine of the store text that follows ends this line.
    link.Transmit(defs.sDateShort + "   " + defs.sTime + "  ");
    link.Transmit(cmd::justify(Justification::Centre));
    link.Transmit(textLine("Store 522"));
    link.Transmit(cmd::justify(Justification::Left));
    // Likewise the customer text has no line end and is followed by the right-justified register
    // line.
    link.Transmit(Bytes("Cust 177   "));
    link.Transmit(cmd::justify(Justification::Right));
    link.Transmit(textLine("Reg 10   OPR 165"));
    link.Transmit(cmd::justify(Justification::Left));
}

void sendSavingsAndThanks(PrinterLink &link)
{
    link.Transmit(cmd::justify(Justification::Centre));
    link.Transmit(cmd::whiteOnBlack(true));
    link.Transmit(cmd::emphasized(true));
    link.Transmit(textLine("You saved $1.70 with"));
    // The second banner line has no line end. Reverse print and emphasis are turned off before the
    // two feeds.
    link.Transmit(Bytes("Double Coupons today!"));
    link.Transmit(cmd::emphasized(false));
    link.Transmit(cmd::whiteOnBlack(false));
    link.Transmit(lineFeeds(2));
    link.Transmit(cmd::emphasized(true));
    link.Transmit(textLine("        Thank You     ") + textLine("      At ABC Stores   ") +
                  textLine("   We save you more!!!", 3) + cmd::justify(Justification::Left));
    link.Transmit(cmd::emphasized(false));
}

} // namespace

void supermarketReceipt(PrinterLink &link, GlobalDefs &defs, SupermarketPrint print)
{
    const bool senior = print == SupermarketPrint::Senior;
    sendStart(link, defs, print);
    sendHeading(link, defs, print);
    sendStoreLines(link, defs);
    // The large item print of the Senior receipt stays on to its end.
    link.Transmit(cmd::printMode(senior ? PrintMode::DoubleHighEmphasizedExtraBits : PrintMode::Normal));
    sendStoreGroups(link, groups, itemColumns);
    sendCouponsAndTotals(link, coupons, totals);
    sendLinesThenBlank(link, orderSummary);
    sendSavingsAndThanks(link);
    link.Transmit(barCodeSetUp(ParameterForm::Byte));
    link.Transmit(cmd::barCodeEan13("123456789011") + cmd::feedLines(4));
    endWithDrawerPulse(link, 5);
    // Only Senior needs this, because its large item print was left on through the bar code and
    // the pulse.
    if (senior)
        link.Transmit(cmd::characterSizeNormal());
}

} // namespace zel
