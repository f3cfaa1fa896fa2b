// The supermarket receipts against their expected streams, write by write,
// and what the decoder reads from them.
#include "document_checks.h"
#include "expected_stream.h"
#include "receipt_models.h"
#include "receipts/clean_receipt.h"
#include "receipts/supermarket_receipt.h"
#include "receipts/two_part_receipt.h"
#include "stream_decoder.h"
#include "support/link_rig.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace zel {
namespace {

using testing::allModels;
using testing::commandNames;
using testing::decoded;
using testing::defsFor;
using testing::expectWrites;
using testing::lastCommandNames;
using testing::lineWith;
using testing::LinkRig;
using testing::ModelCase;

// The fixed print time. The notation variables below spell it as DATE "03-07-2026" and TIME
// "14:25:36".
const LocalDateTime printTime{2026, 3, 7, 14, 25, 36};

// Runs one document on a fresh LinkRig and returns the fake serial link's writes, one Bytes per
// write, so the expected streams can be checked write by write.
std::vector<Bytes> writesOf(const std::function<void(PrinterLink &)> &document)
{
    LinkRig rig;
    document(rig.link);
    return rig.serial.writes;
}

// Supermarket receipts -----------------------------------------------------

GlobalDefs supermarketDefs(const ModelCase &model)
{
    // The supermarket receipt is given no time, so the date and time it prints come from these
    // stored strings.
    GlobalDefs defs = defsFor(model);
    defs.sDateShort = "03/07/26";
    defs.sTime = "14:25:36";
    // Set to 3 so the test can check that the receipt leaves iLogoPrintMode at 0.
    defs.iLogoPrintMode = 3; // the receipt prints the logo in mode 0 whatever was set
    return defs;
}

// Takes the defs by reference because the receipt changes them, such as iLogoPrintMode, and the
// tests inspect them afterwards.
std::vector<Bytes> supermarketWrites(GlobalDefs &defs, SupermarketPrint print)
{
    return writesOf([&](PrinterLink &link) { supermarketReceipt(link, defs, print); });
}

const sim::NotationVariables supermarketVariables(const char *model)
{
    return {{"MODEL", model}, {"DATE_SHORT", "03/07/26"}, {"TIME", "14:25:36"}};
}

// Checks the Senior and Standard prints on every model. Thermal models (K340, K350, K360, K370)
// are matched against the plain files, the others against the -hybrid files.
TEST(SupermarketReceipt, EachModelAndPrintMatchesItsExpectedStream)
{
    for (const ModelCase &model : allModels) {
        const struct
        {
            SupermarketPrint print;
            const char *thermalFile;
            const char *hybridFile;
        } prints[] = {
            {SupermarketPrint::Senior, "supermarket-senior.txt", "supermarket-senior-hybrid.txt"},
            {SupermarketPrint::Standard, "supermarket-standard.txt", "supermarket-standard-hybrid.txt"},
        };
        for (const auto &p : prints) {
            GlobalDefs defs = supermarketDefs(model);
            const std::vector<Bytes> writes = supermarketWrites(defs, p.print);
            expectWrites(model.thermal ? p.thermalFile : p.hybridFile, writes, model.name,
                         supermarketVariables(model.name));
            // Whatever logo mode was set beforehand, the receipt leaves it at 0.
            EXPECT_EQ(defs.iLogoPrintMode, 0) << model.name;
        }
    }
}

// With the K310 model set, the RQ110 and RQ120 partner flags switch the Standard receipt to the
// thermal stream. RQ130 keeps the hybrid stream.
TEST(SupermarketReceipt, PartnerModelsRQ110AndRQ120TakeTheThermalHeading)
{
    for (bool GlobalDefs::*partner : {&GlobalDefs::bModelRQ110, &GlobalDefs::bModelRQ120}) {
        GlobalDefs defs = supermarketDefs(allModels[4]); // K310
        defs.*partner = true;
        expectWrites("supermarket-standard.txt", supermarketWrites(defs, SupermarketPrint::Standard),
                     "partner", supermarketVariables("K310"));
    }
    GlobalDefs defs = supermarketDefs(allModels[4]);
    defs.bModelRQ130 = true;
    expectWrites("supermarket-standard-hybrid.txt", supermarketWrites(defs, SupermarketPrint::Standard),
                 "RQ130", supermarketVariables("K310"));
}

// Senior turns on double height and emphasis for the item lines and never turns them off, so its
// last command is GS !. Standard prints the items in normal size and ends with two ESC d feeds, EM
// and ESC p.
TEST(SupermarketReceipt, SeniorKeepsLargeItemsToTheEndAndStandardPrintsThemNormal)
{
    const struct
    {
        SupermarketPrint print;
        test::PrintAttributes items;
        std::vector<std::string> ending;
    } cases[] = {
        // ESC ! 1E: double height and emphasized, never switched off in the document.
        {SupermarketPrint::Senior,
         [] {
             test::PrintAttributes a;
             a.doubleHeight = a.emphasized = true;
             return a;
         }(),
         {"ESC d", "EM", "ESC p", "GS !"}},
        {SupermarketPrint::Standard, test::PrintAttributes{}, {"ESC d", "ESC d", "EM", "ESC p"}},
    };
    for (const auto &c : cases) {
        // Uses K360, a thermal model.
        GlobalDefs defs = supermarketDefs(allModels[0]);
        const test::DecodedStream stream = decoded(supermarketWrites(defs, c.print));
        EXPECT_EQ(lastCommandNames(stream, 4), c.ending);
        const std::vector<test::PrintedLine> lines = stream.lines();
        // Samples a group heading, an item and another group heading. Their double height must
        // follow the print, and none of them may be double width.
        for (const char *text : {"Dairy", " Bananas                               1.01*", "Meat/Deli"}) {
            const test::PrintedLine *line = lineWith(lines, text);
            ASSERT_NE(line, nullptr) << text;
            EXPECT_EQ(line->attributes.doubleHeight, c.items.doubleHeight) << text;
            EXPECT_EQ(line->attributes.doubleWidth, false) << text;
        }
        // The first store line: date and time, then "Store 522" on the same printed line.
        EXPECT_NE(lineWith(lines, "03/07/26   14:25:36  Store 522"), nullptr);
        EXPECT_NE(lineWith(lines, "Cust 177   Reg 10   OPR 165"), nullptr);
        // Neither supermarket print selects a station with ESC c 0.
        for (const std::string &name : commandNames(stream))
            EXPECT_NE(name, "ESC c 0") << "no station select";
    }
}

// initVariables at 2026-03-07 08:00 sets the short start-up date. A two-part receipt at 2026-03-09
// 17:45:03 then changes the stored time but not that date. So the Standard receipt prints
// "03/07/26" with "17:45:03".
TEST(SupermarketReceipt, PrintsTheStartUpDateWithTheTimeOfTheLastTwoPartReceipt)
{
    GlobalDefs defs = defsFor(allModels[0]);
    initVariables(defs, LocalDateTime{2026, 3, 7, 8, 0, 0});
    defs.bModelK330 = false; // initVariables stepped the cycle to K360
    // Only the two-part receipt's effect on defs matters here; its writes are thrown away.
    writesOf([&](PrinterLink &link) { doubleRecpt(link, defs, LocalDateTime{2026, 3, 9, 17, 45, 3}); });
    expectWrites("supermarket-standard.txt", supermarketWrites(defs, SupermarketPrint::Standard),
                 "after two-part", {{"MODEL", "K360"}, {"DATE_SHORT", "03/07/26"}, {"TIME", "17:45:03"}});
}

// Two-part receipt ---------------------------------------------------------

sim::NotationVariables twoPartVariables(const std::string &title)
{
    // UPC_DATE is month 03, day 07 and the last digit of 2026, and UPC_TIME is 14:25:36 without
    // colons.
    return {{"TITLE", title},
            {"DATE", "03-07-2026"},
            {"TIME", "14:25:36"},
            {"UPC_DATE", "03076"},
            {"UPC_TIME", "142536"}};
}

// The body title is "<model> Receipt" on thermal models and "<model> Receipt - Slip" on the
// others. The signature flag chooses between the two expected files. After printing, defs holds
// the print time as "03-07-2026" and "14:25:36".
TEST(TwoPartReceipt, EachModelMatchesItsExpectedStreamWithAndWithoutTheSignatureLogo)
{
    for (const ModelCase &model : allModels) {
        const std::string title = std::string(model.name) + (model.thermal ? " Receipt" : " Receipt - Slip");
        for (bool signature : {true, false}) {
            GlobalDefs defs = defsFor(model);
            defs.bSignatureLogo = signature;
            const std::vector<Bytes> writes =
                writesOf([&](PrinterLink &link) { doubleRecpt(link, defs, printTime); });
            expectWrites(signature ? "two-part-receipt.txt" : "two-part-receipt-no-signature-logo.txt",
                         writes, model.name, twoPartVariables(title));
            EXPECT_EQ(defs.sDate, "03-07-2026");
            EXPECT_EQ(defs.sTime, "14:25:36");
        }
    }
}

// On K310 with the signature logo, the RQ110 and RQ120 partner flags drop the " - Slip" suffix
// from the title, while RQ140 keeps it.
TEST(TwoPartReceipt, PartnerModelsTitleTheBodyAsAReceipt)
{
    const struct
    {
        bool GlobalDefs::*partner;
        const char *title;
    } cases[] = {
        {&GlobalDefs::bModelRQ110, "K310 Receipt"},
        {&GlobalDefs::bModelRQ120, "K310 Receipt"},
        {&GlobalDefs::bModelRQ140, "K310 Receipt - Slip"},
    };
    for (const auto &c : cases) {
        GlobalDefs defs = defsFor(allModels[4]); // K310
        defs.bSignatureLogo = true;
        defs.*c.partner = true;
        expectWrites("two-part-receipt.txt",
                     writesOf([&](PrinterLink &link) { doubleRecpt(link, defs, printTime); }), c.title,
                     twoPartVariables(c.title));
    }
}

// The first part is GS k 00 then month, day and the last digit of the year; for example,
// 2019-12-31 gives "12319". The second part is the time as six zero-padded digits then a NUL; for
// example, 09:05:07 gives "090507".
TEST(TwoPartReceipt, DateAndTimeBarCodeTakesMonthDayYearDigitAndTheTime)
{
    const struct
    {
        LocalDateTime when;
        Bytes first;
        Bytes second;
    } cases[] = {
        {{2026, 3, 7, 14, 25, 36}, hex("1D 6B 00") + "03076", Bytes("142536") + hex("00")},
        {{2019, 12, 31, 9, 5, 7}, hex("1D 6B 00") + "12319", Bytes("090507") + hex("00")},
        {{2030, 1, 1, 0, 0, 0}, hex("1D 6B 00") + "01010", Bytes("000000") + hex("00")},
    };
    for (const auto &c : cases) {
        GlobalDefs defs;
        // dateTimeBarCode reads only the defs, so takeDateAndTime must first store the case's date
        // and time in them.
        takeDateAndTime(defs, c.when);
        const std::array<Bytes, 2> parts = dateTimeBarCode(defs);
        EXPECT_EQ(parts[0], c.first) << defs.sDate;
        EXPECT_EQ(parts[1], c.second) << defs.sTime;
    }
}

// With the signature logo, the caption under the signature area is left-justified; without it, the
// caption is centred. Either way, the job ends with ESC m, ESC !, ESC a, ESC SYN, and sends no EM
// or ESC p.
TEST(TwoPartReceipt, SignatureLinesFollowTheLogoLeftOrStayCentredWithoutIt)
{
    for (bool signature : {true, false}) {
        GlobalDefs defs = defsFor(allModels[0]);
        defs.bSignatureLogo = signature;
        const test::DecodedStream stream =
            decoded(writesOf([&](PrinterLink &link) { doubleRecpt(link, defs, printTime); }));
        const std::vector<test::PrintedLine> lines = stream.lines();
        const test::PrintedLine *caption = lineWith(lines, "          customer signature           ");
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->justification,
                  signature ? test::Justification::Left : test::Justification::Centre);
        // No drawer pulse and no end-of-receipt byte: the job ends with ESC SYN 02.
        EXPECT_EQ(lastCommandNames(stream, 4),
                  (std::vector<std::string>{"ESC m", "ESC !", "ESC a", "ESC SYN"}));
        for (const std::string &name : commandNames(stream)) {
            EXPECT_NE(name, "EM");
            EXPECT_NE(name, "ESC p");
        }
    }
}

// Long grocery receipt -----------------------------------------------------

TEST(CleanReceipt, EachModelMatchesItsExpectedStream)
{
    for (const ModelCase &model : allModels) {
        GlobalDefs defs = defsFor(model);
        // K360 and K370 have their own stream; other thermal models share one, and the rest take
        // the hybrid stream.
        const char *file = defs.bModelK360 || defs.bModelK370 ? "clean-receipt-k360.txt"
                           : model.thermal                    ? "clean-receipt-thermal.txt"
                                                              : "clean-receipt-hybrid.txt";
        expectWrites(file, writesOf([&](PrinterLink &link) { CleanReceipt(link, defs, printTime); }),
                     model.name, {{"MODEL", model.name}, {"DATE", "03-07-2026"}, {"TIME", "14:25:36"}});
        EXPECT_EQ(defs.sDate, "03-07-2026");
        EXPECT_EQ(defs.sTime, "14:25:36");
    }
}

// On K330, the RQ110 and RQ120 partner flags give the thermal stream, the one without symbols,
// instead of the hybrid one.
TEST(CleanReceipt, PartnerModelsTakeTheThermalHeadingWithoutSymbols)
{
    for (bool GlobalDefs::*partner : {&GlobalDefs::bModelRQ110, &GlobalDefs::bModelRQ120}) {
        GlobalDefs defs = defsFor(allModels[6]); // K330
        defs.*partner = true;
        expectWrites("clean-receipt-thermal.txt",
                     writesOf([&](PrinterLink &link) { CleanReceipt(link, defs, printTime); }), "partner",
                     {{"MODEL", "K330"}, {"DATE", "03-07-2026"}, {"TIME", "14:25:36"}});
    }
}

TEST(CleanReceipt, PrintsFortyEightItemsAndEndsWithoutACut)
{
    const struct
    {
        const ModelCase &model;
        std::vector<std::string> ending;
    } cases[] = {
        {allModels[0], {"GS k", "GS k", "ESC d", "EM", "ESC p"}},  // K360: last symbol, GS k FF 00
        {allModels[2], {"ESC a", "GS H", "ESC d", "EM", "ESC p"}}, // K340: the set-up, no symbol
    };
    for (const auto &c : cases) {
        GlobalDefs defs = defsFor(c.model);
        const test::DecodedStream stream =
            decoded(writesOf([&](PrinterLink &link) { CleanReceipt(link, defs, printTime); }));
        const std::vector<std::string> names = commandNames(stream);
        // The long receipt has no ESC m anywhere; it ends with ESC d, EM and ESC p.
        EXPECT_EQ(std::count(names.begin(), names.end(), "ESC m"), 0) << c.model.name;
        // K360 ends its last symbol with two GS k commands, while K340, which prints no symbol,
        // ends with ESC a and GS H.
        EXPECT_EQ(lastCommandNames(stream, 5), c.ending) << c.model.name;

        // Item lines: five blanks and a name, between the first group heading and the coupons.
        const std::vector<test::PrintedLine> lines = stream.lines();
        // Item lines are those between the first "Dairy" line and "Coupons" that start with
        // exactly five blanks. If "Coupons" is missing, the scan runs to the last line.
        const auto first =
            std::find_if(lines.begin(), lines.end(), [](const auto &l) { return l.text == "Dairy"; });
        const auto last = std::find_if(first, lines.end(), [](const auto &l) { return l.text == "Coupons"; });
        std::map<std::size_t, int> widths;
        for (auto line = first; line != last; ++line)
            if (line->text.starts_with("     ") && line->text[5] != ' ')
                ++widths[line->text.size()];
        // The counts add up to 48 (2 + 45 + 1), matching the "48 Items" summary checked below: two
        // lines of 40 characters, forty-five of 41 and one of 44.
        EXPECT_EQ(widths, (std::map<std::size_t, int>{{40, 2}, {41, 45}, {44, 1}})) << c.model.name;
        const test::PrintedLine *bonus = lineWith(lines, "     Bonus Tend                     0.85");
        ASSERT_NE(bonus, nullptr);
        EXPECT_TRUE(bonus->attributes.italic);
        const test::PrintedLine *summary = lineWith(lines, "     48 Items                     105.61");
        ASSERT_NE(summary, nullptr);
        EXPECT_FALSE(summary->attributes.italic);
    }
}

} // namespace
} // namespace zel
