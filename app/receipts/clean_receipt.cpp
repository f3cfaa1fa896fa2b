/*
 * Prints the grocery receipt sample. It sends the logo and model heading with the date, store and
 * register lines, then four item groups laid out by sendStoreGroups, the coupons, totals and order
 * summary, a banner, the model's bar codes and a drawer pulse. takeDateAndTime must run first,
 * because sendHead prints the date and time it stores in defs.
 */
#include "clean_receipt.h"

#include "link/commands.h"
#include "link/prepared_strings.h"
#include "link/printer_link.h"
#include "model_heading.h"
#include "receipt_text.h"
#include "shell/global_defs.h"
#include "store_receipt.h"

#include <array>
#include <string_view>

namespace zel {
namespace {

// Each entry is four strings; the fourth is empty for most items and otherwise holds an indented
// extra line such as a weight, a deposit or a multi-buy price.
constexpr StoreItem dairy[] = {
    {"ABC Sr Crm 16z", "1.29", "*", ""},   {"ABC Vim One Mlk", "1.19", "*", ""},
    {"ABC Lg Eggs Dz", "1.89", "*", ""},   {"Butter Quarters", "2.79", "*", ""},
    {"Cottage Chs 24z", "2.49", "*", ""},  {"Yogurt Vanilla", "0.69", "*", ""},
    {"Yogurt Peach", "0.69", "*", ""},     {"Cheddar Shrp 8z", "2.99", "*", ""},
    {"Swiss Slices", "3.49", "*", ""},     {"Cream Cheese", "1.59", "*", ""},
    {"Orange Juice 64z", "3.29", "*", ""},
};
constexpr StoreItem frozen[] = {
    {"Peas 16z", "0.99", "*", ""},       {"Corn Niblets", "1.09", "*", ""},
    {"Waffles Hmstyl", "2.19", "*", ""}, {"Pizza Pepperoni", "4.99", "T", ""},
    {"Ice Cream Van", "3.99", "", ""},   {"Fish Sticks", "3.49", "*", ""},
};
constexpr StoreItem grocery[] = {
    {"Bananas", "2.77", "*", "          2.15 lb @ 1/1.29"},
    {"Grapes Red", "0.95", "*", "          .32 LB @ 1/2.98"},
    {"Club Soda 2L", "0.99", "T", "          Deposit                   0.05*"},
    {"Paper Towels", "1.99", "T", ""},
    {"Tomato Soup", "0.50", "*", "          1 @ 2/1.00"},
    {"Pasta Sauce", "1.50", "*", "          1 @ 2/3.00"},
    {"Spaghetti 1lb", "0.89", "*", ""},
    {"Rice Long Grain", "1.49", "*", ""},
    {"Cereal Oat Rings", "3.19", "*", ""},
    {"Peanut Butter", "2.29", "*", ""},
    {"Grape Jelly", "1.79", "*", ""},
    {"Bread Wheat", "1.69", "*", ""},
    {"Coffee Ground", "4.99", "*", ""},
    {"Tea Bags 100ct", "2.99", "*", ""},
    {"Sugar 4lb", "1.99", "*", ""},
    {"Flour 5lb", "1.59", "*", ""},
    {"Salt 26z", "0.45", "*", ""},
    {"Dish Soap", "1.89", "T", ""},
    {"Trash Bags", "3.49", "T", ""},
    {"Batteries AA 4pk", "3.99", "", ""},
    {"Light Bulbs 2pk", "2.49", "T   ", ""},
};
constexpr StoreItem meat[] = {
    {"Ground Beef", "3.29", "*", ""},
    {"Chicken Breast", "4.87", "*", ""},
    {"Pork Chops", "3.96", "*", ""},
    {"Turkey Sliced", "2.50", "*", "          1 @ 2/5.00"},
    {"Ham Sliced", "2.79", "*", ""},
    {"Salami Genoa", "1.99", "*", ""},
    {"Hot Dogs", "2.00", "*", "          3 @ 3/2.00"},
    {"Bacon 12z", "2.99", "*", ""},
    {"Roast Beef", "3.49", "*", ""},
    {"Bologna", "1.59", "*", ""},
};
// The four groups are handed to sendStoreGroups in this order.
constexpr StoreGroups groups{dairy, frozen, grocery, meat};
// Five blanks before the name, the price ending in column 40, the mark in 41.
constexpr ItemColumns itemColumns{5, 40};

// Already laid out with their amounts aligned; sendCouponsAndTotals prints them as they stand.
constexpr std::array<std::string_view, 6> coupons = {
    "     VCP                            0.25", "     VCP Bonus                      0.25",
    "     VCP                            0.30", "     VCP Bonus                      0.30",
    "     VCP                            0.30", "     VCP Bonus                      0.30",
};
constexpr std::array<std::string_view, 5> totals = {
    "     Subtotal                     109.61", "     Chck Tnd                     109.61",
    "     Subtotal                     105.61", "     Tax Paid                       3.65",
    "     Change                         0.00",
};

// CODE128 symbol values, each opened by the Start A value 103.
constexpr std::string_view code128Symbols[] = {
    "67 27 2D 2E 2D 2E",
    "67 04 05 06 07 08 09",
    "67 01 02 03",
};

// Only these two models print the CODE128 symbols.
bool printsCode128(const GlobalDefs &defs)
{
    return defs.bModelK360 || defs.bModelK370;
}

void sendHead(PrinterLink &link, const GlobalDefs &defs)
{
    printLogoAndModelHeading(link, defs, storeThermalHeading(defs));
    link.Transmit(cmd::printMode(PrintMode::Normal));
    // sDate and sTime hold what takeDateAndTime stored from the current time.
    link.Transmit(textLine(defs.sDate + "  " + defs.sTime + " Store 522"));
    link.Transmit(textLine("Cust 177  Reg 10  OPR 165"));
    link.Transmit(cmd::justify(Justification::Left));
}

void sendCouponsTotalsAndSummary(PrinterLink &link)
{
    sendCouponsAndTotals(link, coupons, totals);
    link.Transmit(textLine("     Order Summary"));
    link.Transmit(textLine("     48 Items                     105.61"));
    link.Transmit(textLine("     VCPN Tend                      0.85"));
    // Only the Bonus Tend line is italic; italic is turned off before the next line.
    link.Transmit(cmd::italic(true));
    link.Transmit(textLine("     Bonus Tend                     0.85"));
    link.Transmit(cmd::italic(false));
    link.Transmit(textLine("     Coupon Total                   1.70", 2));
}

void sendSavingsAndThanks(PrinterLink &link)
{
    // The banner turns white-on-black and emphasis off, in reverse order, before its two line
    // feeds, so the thank-you lines print plain.
    link.Transmit(centredDigit() + cmd::whiteOnBlack(true) + cmd::emphasized(true) +
                  "You saved $1.70 with Double Coupons today!" + cmd::emphasized(false) +
                  cmd::whiteOnBlack(false) + lineFeeds(2));
    link.Transmit(textLine("     Thank you for shopping ABC Stores   "));
    // Left justification comes back only after the thank-you lines, so those lines stay centred.
    link.Transmit(textLine("     We save you more!!!", 3) + cmd::justify(Justification::Left));
}

// K360 and K370 reset the printer and print three CODE128 symbols; the other
// models get the bar code set-up and no symbol.
void sendBarCodes(PrinterLink &link, const GlobalDefs &defs)
{
    if (!printsCode128(defs)) {
        link.Transmit(barCodeSetUp(ParameterForm::Digit));
        return;
    }
    // Initializing first lets the bar code settings that follow start from the printer's defaults.
    link.Transmit(cmd::initialize());
    link.Transmit(cmd::code128Block(true));
    link.Transmit(cmd::justify(Justification::Centre));
    link.Transmit(cmd::barCodeHeight(0x40));
    link.Transmit(cmd::barCodeWidth(0x02));
    link.Transmit(cmd::hriPosition(HriPosition::Below));
    for (std::string_view symbol : code128Symbols)
        link.Transmit(cmd::barCodeCode128(hex(symbol)));
    link.Transmit(cmd::code128Block(false));
}

} // namespace

void CleanReceipt(PrinterLink &link, GlobalDefs &defs, const LocalDateTime &now)
{
    // Must come before sendHead, which prints the date and time taken here.
    takeDateAndTime(defs, now);
    sendHead(link, defs);
    sendStoreGroups(link, groups, itemColumns);
    sendCouponsTotalsAndSummary(link);
    sendSavingsAndThanks(link);
    sendBarCodes(link, defs);
    // This receipt ends through endWithDrawerPulse, not the feed-and-cut sequence of the ATM and
    // summary samples.
    endWithDrawerPulse(link, 4);
}

} // namespace zel
