/*
 * Builds the two-colour sample documents, each a fixed sequence of transmits with no return value.
 * Each prints logos already stored on the printer by number. Several switch between the two ESC r
 * colours for highlighted text, and most end with a dot feed joined to the end-of-receipt command.
 * Text goes out either as pieces with no line end, relying on the printer's wrap, or as textLine
 * lines. defs supplies only the date and time. The helpers cover the shared pieces: logo select
 * then print, the date-time line, capitals, and the maker's address block.
 */
#include "two_colour_receipts.h"

#include "link/commands.h"
#include "link/printer_link.h"
#include "receipt_text.h"
#include "shell/global_defs.h"
#include "shell/maker_texts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace zel {
namespace {

// The colours of ESC r.
constexpr int firstColour = 0x01;
constexpr int secondColour = 0x02;

// Used between date and time: an indent of three spaces gives three spaces, sDate, ten spaces,
// then sTime.
constexpr int dateTimeGap = 10;

// Left justification in its digit parameter form.
Bytes leftDigit()
{
    return cmd::justify(Justification::Left, ParameterForm::Digit);
}

// Logo select and print in two transmits.
void printStoredLogo(PrinterLink &link, int number)
{
    link.Transmit(cmd::logoSelect(number));
    link.Transmit(cmd::printLogo(0x00));
}

Bytes dateTimeLine(std::string_view indent, const GlobalDefs &defs)
{
    return textLine(std::string(indent) + defs.sDate + std::string(dateTimeGap, ' ') + defs.sTime);
}

std::string capitals(std::string text)
{
    // The unsigned char parameter keeps toupper defined for bytes above 0x7F; non-letters pass
    // through unchanged.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Pieces without a line feed: the printer's wrap at 44 columns ends each.
void sendPieces(PrinterLink &link, std::initializer_list<std::string_view> pieces)
{
    // Each piece is its own transmit with nothing appended.
    for (std::string_view piece : pieces)
        link.Transmit(Bytes(piece));
}

void sendLines(PrinterLink &link, std::initializer_list<std::string_view> lines)
{
    // Unlike sendPieces, each line goes through textLine.
    for (std::string_view line : lines)
        link.Transmit(textLine(line));
}

struct GroceryItem
{
    std::string_view name;
    std::string_view originalPrice; // column ORIG., four characters
    std::string_view price;         // column YOUR
};

// The subtotal, tax and total pieces of the receipt are fixed text, not computed from these
// prices.
constexpr std::array<GroceryItem, 12> groceryItems = {{
    {"EGGS X LARGE", "1.99", "1.29"},
    {"GALLON ORANGE JUICE", "2.45", "2.25"},
    {"12OZ. PKG. COFFEE", "3.75", "3.45"},
    {"1LB. GROUND BEEF", "3.79", "2.99"},
    {"NORTHERN 12 PK", "5.59", "4.49"},
    {"GO-GURT MELON", "2.99", "2.19"},
    {"POTATO SALAD", "1.95", "1.80"},
    {"CHEESE DEEP DISH", "3.95", "3.18"},
    {"COLD CARE", "1.45", "1.15"},
    {"OVEN WHITE", "3.25", "2.79"},
    {"ENGLISH MUFFIN", "2.25", "1.98"},
    {"FF HOT DOG", "2.45", "2.00"},
}};

constexpr std::size_t groceryNameWidth = 28;

// Name field, the original price between the two GS 8D commands, price field:
// 28 + 4 + 12 = 44 columns.
void sendGroceryItem(PrinterLink &link, const GroceryItem &item)
{
    // Three spaces of indent, then the name padded with blanks to 28 columns. For example, EGGS X
    // LARGE takes 3 + 12 = 15 columns, plus 13 blanks. resize would also cut a name longer than 25
    // characters.
    std::string name = "   " + std::string(item.name);
    name.resize(groceryNameWidth, ' ');
    link.Transmit(Bytes(name));
    // The original price sits between the two GS 8D commands, whose arguments differ only in the
    // first byte.
    link.Transmit(cmd::gs8D(0x02, 0x02));
    link.Transmit(Bytes(item.originalPrice));
    link.Transmit(cmd::gs8D(0x00, 0x02));
    // Four blanks, the four-character price, then four blanks make up the 12-column price field.
    link.Transmit("    " + std::string(item.price) + "    ");
}

// The address block, a line a transmit; the last line takes `lastFeeds`.
void sendMakerAddress(PrinterLink &link, int lastFeeds = 1)
{
    // Three address lines; only the last takes lastFeeds, which is 1 by default.
    const std::array<std::string, 3> address = maker::addressBlock();
    link.Transmit(textLine(address[0]));
    link.Transmit(textLine(address[1]));
    link.Transmit(textLine(address[2], lastFeeds));
}

} // namespace

void j4GroceryReceipt(PrinterLink &link, const GlobalDefs &)
{
    // Logo 1 is the one the two-colour download stores from j4_grocery_1_Mod.lgo for the K310 and
    // RQ140 row.
    printStoredLogo(link, 0x01);
    link.Transmit(lineFeeds(2));

    link.Transmit(Bytes("   222 CANDY LANE, COOKING, NY 12345        "));
    link.Transmit(lineFeeds(2));
    link.Transmit(Bytes("   JANUARY 15, 2001 9:45AM                  "));
    link.Transmit(lineFeeds(3));

    sendPieces(link, {"                            ORIG.   YOUR    ",
                      "                            PRICE   PRICE   "});
    link.Transmit(lineFeeds(3));

    for (const GroceryItem &item : groceryItems)
        sendGroceryItem(link, item);

    link.Transmit(lineFeeds(3));
    sendPieces(link, {"                      SUB TOTAL   $29.56    ",
                      "                         TAX 8%     2.36    ",
                      "                          TOTAL   $31.92    "});
    link.Transmit(lineFeeds(3));

    link.Transmit(cmd::printMode(PrintMode::Emphasized));
    // Emphasized print and the second colour stay set for the GS 90 command and the feeds after
    // it.
    link.Transmit(cmd::printColour(secondColour));
    link.Transmit(cmd::gs90(0x02, 0x0A, 0x02, 0x30, 0x0C, 0x03));
    link.Transmit(lineFeeds(2));

    link.Transmit(cmd::printColour(secondColour));
    link.Transmit(Bytes("         J4 GROCERY SAVINGS $6.30           "));
    // Back to the first colour before the four feeds.
    link.Transmit(cmd::printColour(firstColour));
    link.Transmit(lineFeeds(4));

    // 39 columns; the final feed prints it.
    link.Transmit(Bytes("       COME TO"));
    // Only the store name prints in the second colour within this line.
    link.Transmit(cmd::printColour(secondColour));
    link.Transmit(Bytes("  J4 GROCERY "));
    link.Transmit(cmd::printColour(firstColour));
    link.Transmit(Bytes(" TO SAVE U $"));

    // The dot feed and end-of-receipt go in one transmit; print mode returns to normal only after
    // them.
    link.Transmit(cmd::feedDots(0xFF) + cmd::endOfReceipt());
    link.Transmit(cmd::printMode(PrintMode::Normal));
}

void veskOrranReceipt(PrinterLink &link, const GlobalDefs &defs)
{
    link.Transmit(centredDigit());
    link.Transmit(cmd::printMode(PrintMode::Normal));
    link.Transmit(cmd::gs8C(0x00, 0x00));
    // Logo 15 is the one the download stores from VO396Light.lgo for the K330 and RQ130 row.
    printStoredLogo(link, 0x0F);
    link.Transmit(cmd::printColour(0x00));

    link.Transmit(textLine(maker::name));
    // Two feeds follow the third address line.
    sendMakerAddress(link, 2);

    link.Transmit(leftDigit());
    link.Transmit(cmd::gs8C(0x06, 0x17) + cmd::lineFeed());

    link.Transmit(dateTimeLine("   ", defs));

    sendLines(link,
              {"   67 19776       SHOE LACES MDS       1.25", "   12 34567     MEN'S TRADER BAY       9.80"});

    // Each item's regular price under it in the second colour.
    constexpr std::array<std::string_view, 4> regularPrices = {
        "                      REG $14.00", "                      REG $58.00",
        "                     REG $159.00", "                      REG $59.99"};
    constexpr std::array<std::string_view, 3> laterItems = {"   98 76593        GOLD MONOKINI      29.00",
                                                            "   76 54321        3RM TENT 16X8      99.00",
                                                            "   87 65432          MEN'S SHOES      39.99"};
    // There are four REG lines against three later items. Each pass prints a REG line in the
    // second colour, then, in the first three passes only, an item in the first colour. Traced:
    // REG $14.00, GOLD MONOKINI, REG $58.00, TENT, REG $159.00, MEN'S SHOES, REG $59.99.
    for (std::size_t i = 0; i < regularPrices.size(); ++i) {
        link.Transmit(cmd::printColour(secondColour));
        link.Transmit(textLine(regularPrices[i]));
        if (i < laterItems.size()) {
            link.Transmit(cmd::printColour(firstColour));
            link.Transmit(textLine(laterItems[i]));
        }
    }
    // The first colour is set again, with a line feed, before the totals.
    link.Transmit(cmd::printColour(firstColour) + cmd::lineFeed());

    link.Transmit(textLine("                       SUB TOTAL    $179.04"));
    link.Transmit(textLine("                          TAX 8%      14.32", 2));
    link.Transmit(textLine("                           TOTAL    $193.36", 2));

    link.Transmit(cmd::gs8C(0x00, 0x00));
    link.Transmit(centredDigit());
    // Centred, emphasized and in the second colour for the GS 90 command.
    link.Transmit(cmd::printMode(PrintMode::Emphasized));
    link.Transmit(cmd::printColour(secondColour));
    link.Transmit(cmd::gs90(0x05, 0x0C, 0x01, 0x30, 0x0A, 0x03));
    link.Transmit(cmd::lineFeed());
    link.Transmit(cmd::nak(0x04));

    link.Transmit(cmd::printMode(PrintMode::Emphasized));
    link.Transmit(cmd::printColour(secondColour));
    link.Transmit(textLine("TOTAL SAVINGS $113.20"));
    link.Transmit(cmd::printColour(firstColour));
    link.Transmit(cmd::printMode(PrintMode::Normal));
    link.Transmit(lineFeeds(2));

    // Logo 16, stored from VeskOrranCoup.lgo in the same row, prints at the foot.
    link.Transmit(storedLogo(0x10));
    link.Transmit(cmd::feedDots(0x80) + cmd::endOfReceipt());
}

void haldovaneReceipt(PrinterLink &link, const GlobalDefs &defs)
{
    link.Transmit(centredDigit());
    link.Transmit(cmd::printMode(PrintMode::Normal));
    link.Transmit(cmd::gs8C(0x00, 0x00));
    // Logo 14 is stored from haldovane_14.lgo for the K350, K370 and RQ120 row.
    printStoredLogo(link, 0x0E);
    link.Transmit(cmd::printColour(0x00));

    // The address block and the telephone line print in capitals; two feeds follow the telephone
    // line.
    for (const std::string &line : maker::addressBlock())
        link.Transmit(textLine(capitals(line)));
    link.Transmit(textLine(capitals(maker::telephoneLine()), 2));

    // The GS 8C command is sent in the second colour, and the first colour returns right after it.
    link.Transmit(cmd::printColour(secondColour));
    link.Transmit(cmd::gs8C(0x03, 0x17));
    link.Transmit(cmd::printColour(firstColour));

    link.Transmit(dateTimeLine("", defs));

    link.Transmit(centredDigit());
    link.Transmit(lineFeeds(2));
    link.Transmit(cmd::syn(0x0C));

    sendLines(link, {"             CHICKEN SND     6.95", "              2 SIDE SLD     4.50",
                     "            2 LG SFT DRK     2.95", "              1 BRD MUSH     3.95",
                     "               1 LG FRFR     2.25"});

    link.Transmit(lineFeeds(2));
    sendLines(link, {"               SUB TOTAL   $20.60", "                  TAX 8%     1.65",
                     "                   TOTAL   $22.25"});

    link.Transmit(cmd::syn(0x03));
    link.Transmit(cmd::lineFeed());
    link.Transmit(lineFeeds(2));
    link.Transmit(cmd::gs8C(0x00, 0x00));
    link.Transmit(cmd::lineFeed());

    // Logo 15 is selected and not printed.
    link.Transmit(cmd::logoSelect(0x0F));
    link.Transmit(cmd::justify(Justification::Left));
    link.Transmit(cmd::feedDots(0x80) + cmd::endOfReceipt());
}

void zelBankReceipt(PrinterLink &link, const GlobalDefs &)
{
    // Emphasis is turned on together with centring, then turned off in the next transmit before
    // any text.
    link.Transmit(cmd::justify(Justification::Centre) + cmd::emphasized(true));
    link.Transmit(cmd::emphasized(false));

    link.Transmit(textLine("Zel Bank"));
    sendMakerAddress(link);
    link.Transmit(textLine(maker::telephoneLine()));
    // A single-space line serves as a blank line here and in the lists below.
    link.Transmit(textLine(" "));

    link.Transmit(textLine("Renwick Tollemar was your teller today!"));
    link.Transmit(textLine(" "));

    link.Transmit(cmd::justify(Justification::Left));
    sendLines(link, {"  10/19/2003 - 17:46", " ", "  0001 00163 04", "  ACCT# 631482700", " ",
                     "  CHECKING DEPOSIT", "  Deposit Amount: $215.00", " "});

    link.Transmit(cmd::justify(Justification::Centre));
    link.Transmit(textLine("New balance: $1,215"));
    link.Transmit(cmd::justify(Justification::Left));

    sendLines(link, {" ", "NOTICE:", " ", "  Please keep this receipt as record of",
                     "  your transaction. Transactions are", "  subject to the banks count, verification",
                     "  and acceptance. Deposits may not be", "  available for immediate withdrawal.", " ",
                     "  THANK YOU!", " ", " "});

    link.Transmit(cmd::justify(Justification::Centre) + cmd::italic(true));
    link.Transmit(textLine("Sign up for a chance to win a"));
    link.Transmit(textLine("Palm Pilot"));
    link.Transmit(cmd::justify(Justification::Left) + cmd::italic(false));

    link.Transmit(storedLogo(0x75));
    // A line feed, not a dot feed, precedes end-of-receipt here.
    link.Transmit(cmd::feedLines(1) + cmd::endOfReceipt());
}

void bakeryReceipt(PrinterLink &link, const GlobalDefs &defs)
{
    // Logo 5 opens the receipt and logo 7 closes it. The address, items and totals between them go
    // out as pieces.
    printStoredLogo(link, 0x05);

    sendPieces(link, {"             222 BREAD AVENUE,              ",
                      "           DOUGHVILLE, NY  12345            "});
    link.Transmit(lineFeeds(3));

    link.Transmit(dateTimeLine("", defs));
    link.Transmit(lineFeeds(4));

    sendPieces(
        link, {"        BAGEL                      2.45     ", "            W/CREAM CHEESE          .50     ",
               "        LG. ORANGE JUICE           1.95     ", "        12OZ PKG. COFFEE BEANS     4.95     ",
               "        2 LBS. BANANAS             2.25     "});
    link.Transmit(lineFeeds(2));

    sendPieces(link, {"                 SUB TOTAL $      12.10     ",
                      "                      TAX 8%        .97     ",
                      "                     TOTAL $      13.07     "});
    link.Transmit(lineFeeds(2));

    printStoredLogo(link, 0x07);
    link.Transmit(cmd::feedDots(0xFF) + cmd::endOfReceipt());
}

void iceCreamReceipt(PrinterLink &link, const GlobalDefs &defs)
{
    // Logo 4 prints at the top, followed by normal mode, a feed and centred digit justification
    // for the address lines.
    printStoredLogo(link, 0x04);
    link.Transmit(cmd::printMode(PrintMode::Normal));
    link.Transmit(cmd::lineFeed());
    link.Transmit(centredDigit());

    sendLines(link, {"222 ICE AVENUE", "STRAWBERRY, NY 12345"});
    link.Transmit(cmd::lineFeed());

    link.Transmit(dateTimeLine("", defs));
    // Left justification returns before the item pieces.
    link.Transmit(cmd::justify(Justification::Left));
    link.Transmit(lineFeeds(3));

    sendPieces(
        link, {"1 CHOCOLATE CONE (2 SCOOPS)             2.45", "     W/SPRINKLES                         .50",
               "1 LG. VANILLA SHAKE                     1.95", "1 ICE CREAM CAKE                       14.95",
               "1 BOTTLED WATER                         1.25"});
    link.Transmit(lineFeeds(2));

    sendPieces(link, {"                        SUB TOTAL      21.10",
                      "                           TAX 8%       1.69",
                      "                            TOTAL      22.79"});
    link.Transmit(lineFeeds(2));

    // Logo 8 closes the receipt, before a 0x80-dot feed.
    printStoredLogo(link, 0x08);
    link.Transmit(cmd::feedDots(0x80) + cmd::endOfReceipt());
}

void chromletLogoPrint(PrinterLink &link, const GlobalDefs &)
{
    link.Transmit(cmd::justify(Justification::Centre));
    // Logo 11 prints centred, and justification returns to left before the final feed.
    printStoredLogo(link, 0x0B);
    link.Transmit(cmd::justify(Justification::Left));
    link.Transmit(cmd::feedDots(0xFF) + cmd::endOfReceipt());
}

} // namespace zel
