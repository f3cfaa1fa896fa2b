// The receipt documents against their expected streams, write by write, and
// what the decoder reads from them.
#include "document_checks.h"
#include "expected_stream.h"
#include "receipt_models.h"
#include "receipts/atm_receipt.h"
#include "receipts/feature_sample.h"
#include "receipts/print_logo.h"
#include "receipts/products_sheet.h"
#include "shell/maker_texts.h"
#include "stream_decoder.h"
#include "support/link_rig.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

using testing::allModels;
using testing::decoded;
using testing::defsFor;
using testing::expectWrites;
using testing::lastCommandNames;
using testing::lineWith;
using testing::LinkRig;
using testing::ModelCase;

using Document = void (*)(PrinterLink &, const GlobalDefs &);

// Runs one document on a fresh link made of fakes and returns each write it made, in order.
std::vector<Bytes> writesOf(Document document, const GlobalDefs &defs)
{
    LinkRig rig;
    document(rig.link, defs);
    return rig.serial.writes;
}

// One partner flag set on top of a model, and the expected file of the result.
struct PartnerCase
{
    // A pointer to one of GlobalDefs' bool members, so that a single helper can switch on any
    // partner flag.
    bool GlobalDefs::*partner;
    const char *file;
};

void expectPartnerVariants(Document document, const ModelCase &model,
                           std::initializer_list<PartnerCase> cases,
                           const sim::NotationVariables &variables = {})
{
    // Each case starts again from the model's defs, so only one partner flag is ever true at a
    // time.
    for (const PartnerCase &c : cases) {
        GlobalDefs defs = defsFor(model);
        defs.*c.partner = true;
        expectWrites(c.file, writesOf(document, defs), c.file, variables);
    }
}

// With default defs, PrintLogo's writes must match printlogo.txt; then the fourth of its six
// writes is checked for several modes.
TEST(PrintLogo, SendsSixWritesWithTheLowByteOfTheModeFourth)
{
    GlobalDefs defs;
    expectWrites("printlogo.txt", writesOf(PrintLogo, defs), "mode 0");

    const struct
    {
        std::int16_t iLogoPrintMode;
        Bytes fourth;
    } cases[] = {{0, hex("1D 2F 00")}, {3, hex("1D 2F 03")}, {0x0103, hex("1D 2F 03")}};
    for (const auto &c : cases) {
        defs.iLogoPrintMode = c.iLogoPrintMode;
        const std::vector<Bytes> writes = writesOf(PrintLogo, defs);
        ASSERT_EQ(writes.size(), 6u);
        EXPECT_EQ(writes[3], c.fourth) << c.iLogoPrintMode;
    }
}

TEST(ProductsSheet, IsTheSameForEveryModel)
{
    // Every model in allModels must produce the very same products sheet.
    for (const ModelCase &model : allModels)
        expectWrites("products-sheet.txt", writesOf(barCode, defsFor(model)), model.name);
}

TEST(ProductsSheet, PartnerEditionListsFourModelsAndThePartnerWithoutContactLines)
{
    // Starting from the first model, each of the four RQ flags must lead to the one partner file.
    expectPartnerVariants(barCode, allModels[0],
                          {{&GlobalDefs::bModelRQ110, "products-sheet-oem.txt"},
                           {&GlobalDefs::bModelRQ120, "products-sheet-oem.txt"},
                           {&GlobalDefs::bModelRQ130, "products-sheet-oem.txt"},
                           {&GlobalDefs::bModelRQ140, "products-sheet-oem.txt"}});
}

TEST(ProductsSheet, EndsWithCutThenDrawerPulseThenEscBel)
{
    const std::vector<Bytes> writes = writesOf(barCode, defsFor(allModels[0]));
    const test::DecodedStream stream = decoded(writes);
    // The last four decoded commands must come in this order, and ESC BEL must also travel in a
    // write of its own.
    EXPECT_EQ(lastCommandNames(stream, 4), (std::vector<std::string>{"ESC d", "ESC m", "ESC p", "ESC BEL"}));
    EXPECT_EQ(writes.back(), hex("1B 07"));
    for (const test::PrintedLine &line : stream.lines()) {
        // Lines that hold "Call:" or "555" are the contact lines; each of them must be exactly 44
        // columns and left justified.
        if (line.text.find("Call:") != std::string::npos || line.text.find("555") != std::string::npos) {
            EXPECT_EQ(line.text.size(), 44u) << line.text;
            EXPECT_EQ(line.justification, test::Justification::Left) << line.text;
        }
    }
}

TEST(FeatureSample, HeadingFollowsTheModelGroupAndTheRestIsTheSame)
{
    for (const ModelCase &model : allModels) {
        // The thermal flag of each model picks the expected file, and MODEL puts that model's name
        // into it.
        const char *file = model.thermal ? "feature-sample-thermal.txt" : "feature-sample-hybrid.txt";
        expectWrites(file, writesOf(barcode2, defsFor(model)), model.name, {{"MODEL", model.name}});
    }
}

TEST(FeatureSample, PartnerAddressVariants)
{
    // allModels[4] is the K310; RQ130 and RQ140 switch to the partner file, while RQ120 still
    // matches the hybrid file.
    expectPartnerVariants(barcode2, allModels[4], // K310
                          {{&GlobalDefs::bModelRQ130, "feature-sample-oem.txt"},
                           {&GlobalDefs::bModelRQ140, "feature-sample-oem.txt"},
                           // RQ120 keeps the maker's address
                           {&GlobalDefs::bModelRQ120, "feature-sample-hybrid.txt"}},
                          {{"MODEL", "K310"}});
}

TEST(FeatureSample, RQ110TakesTheThermalHeadingAndThePartnerBarCode)
{
    GlobalDefs defs = defsFor(allModels[4]); // K310
    defs.bModelRQ110 = true;
    // On a K310 with RQ110 set, the heading is the thermal one, even though the model itself is a
    // hybrid.
    const test::DecodedStream stream = decoded(writesOf(barcode2, defs));
    const std::vector<test::PrintedLine> lines = stream.lines();
    EXPECT_NE(lineWith(lines, "Thermal Printer"), nullptr);
    EXPECT_EQ(lineWith(lines, "Thermal/Impact Printer"), nullptr);
    EXPECT_EQ(lineWith(lines, std::string(maker::street)), nullptr) << "the address block is left out";
}

TEST(FeatureSample, EndsWithoutCutAndPrintsRulersInTheirFonts)
{
    const std::vector<Bytes> writes = writesOf(barcode2, defsFor(allModels[4])); // K310
    const test::DecodedStream stream = decoded(writes);
    // The sample ends with EM and then ESC p, and no ESC m appears anywhere in it.
    EXPECT_EQ(lastCommandNames(stream, 2), (std::vector<std::string>{"EM", "ESC p"}));
    for (const test::DecodedCommand &command : stream.commands())
        EXPECT_NE(command.name, "ESC m") << "the sample has no cut";

    const std::vector<test::PrintedLine> lines = stream.lines();
    // The " Than One" line is printed in double width; the font A ruler that follows it must have
    // all attributes back at their defaults.
    const test::PrintedLine *thanOne = lineWith(lines, " Than One");
    ASSERT_NE(thanOne, nullptr);
    EXPECT_TRUE(thanOne->attributes.doubleWidth);
    const test::PrintedLine *fontA = lineWith(lines, "0        1         2         3         4   4");
    ASSERT_NE(fontA, nullptr);
    EXPECT_EQ(fontA->attributes, test::PrintAttributes{}) << "ESC ! 00 ends the double width";
    // The font B ruler is printed in the small font and is 56 columns wide.
    const test::PrintedLine *fontB =
        lineWith(lines, "|        |         |         |         |         |     |");
    ASSERT_NE(fontB, nullptr);
    EXPECT_TRUE(fontB->attributes.smallFont);
    EXPECT_EQ(fontB->text.size(), 56u);

    // The bar code: symbology 0A alone, its data in the next write, 78 characters and a NUL.
    const auto symbology = std::find(writes.begin(), writes.end(), hex("1D 6B 0A"));
    ASSERT_NE(symbology, writes.end());
    ASSERT_NE(symbology + 1, writes.end());
    EXPECT_EQ(symbology[1].size(), 79u);
    EXPECT_EQ(symbology[1].back(), '\0');
}

TEST(AtmReceipt, MatchesItsExpectedStream)
{
    // The receipt does not look at the model, only at the partner editions below.
    expectWrites("atm-receipt.txt", writesOf(ATMrecpt, defsFor(allModels[0])), allModels[0].name);
}

TEST(AtmReceipt, PartnerHeaderAndContactVariants)
{
    // RQ110, RQ130 and RQ140 share one partner file, while RQ120 has a file of its own.
    expectPartnerVariants(ATMrecpt, allModels[0],
                          {{&GlobalDefs::bModelRQ110, "atm-receipt-oem.txt"},
                           {&GlobalDefs::bModelRQ130, "atm-receipt-oem.txt"},
                           {&GlobalDefs::bModelRQ140, "atm-receipt-oem.txt"},
                           {&GlobalDefs::bModelRQ120, "atm-receipt-rq120.txt"}});
}

TEST(AtmReceipt, SmallFontLastsUntilTheCutAndEscAtComesLast)
{
    const test::DecodedStream stream = decoded(writesOf(ATMrecpt, defsFor(allModels[0])));
    // The receipt ends with these five commands in order, the last one being ESC @.
    EXPECT_EQ(lastCommandNames(stream, 5),
              (std::vector<std::string>{"ESC V", "ESC d", "ESC m", "ESC !", "ESC @"}));
    const std::vector<test::PrintedLine> lines = stream.lines();
    // Each of these body lines must still be in the small font and left justified, so the font set
    // for the body holds until the closing commands.
    for (const char *text : {"ACCOUNT NO.          ->      0123456000",
                             ": HAVE A NICE DAY :", "CHECK PRINT QUALITY ON RECEIPT"}) {
        const test::PrintedLine *line = lineWith(lines, text);
        ASSERT_NE(line, nullptr) << text;
        EXPECT_TRUE(line->attributes.smallFont) << text;
        EXPECT_EQ(line->justification, test::Justification::Left) << text;
    }
    const test::PrintedLine *name = lineWith(lines, "Zel");
    ASSERT_NE(name, nullptr);
    // The name line is the only one checked for double height, double width and centring.
    EXPECT_TRUE(name->attributes.doubleHeight && name->attributes.doubleWidth);
    EXPECT_EQ(name->justification, test::Justification::Centre);
}

TEST(MakerTexts, FitTheLayoutsThatPrintThem)
{
    // 78 is also the number of characters in the feature sample's bar code data.
    EXPECT_EQ(maker::oneLineContact().size(), 78u);
    // The ATM header is printed in double width: 22 columns.
    for (std::string_view line : {maker::name, maker::street, maker::suite, maker::town, maker::state,
                                  maker::postcode, maker::partnerName})
        EXPECT_LE(line.size(), 22u) << line;
    // The slogan must fit in 44 columns, the same width as the products sheet's contact lines.
    EXPECT_LE(maker::slogan.size(), 44u);
}

} // namespace
} // namespace zel
