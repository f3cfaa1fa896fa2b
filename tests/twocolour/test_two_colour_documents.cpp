// The two-colour sample receipts and the legacy colorization jobs against
// their expected streams, write by write, with their waits on virtual time.
#include "expected_stream.h"
#include "receipts/legacy_colorization.h"
#include "receipts/receipt_models.h"
#include "receipts/two_colour_receipts.h"
#include "stream_decoder.h"
#include "support/link_rig.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

using testing::LinkRig;
using namespace std::chrono_literals;

using Document = void (*)(PrinterLink &, const GlobalDefs &);

// Pairs one receipt function with the name used in failure messages and the expected-stream file
// its writes are compared against.
struct DocumentCase
{
    const char *name;
    Document document;
    const char *file;
};

// The seven receipts that EachSendsItsStream checks; each file names the stream that receipt must
// produce.
constexpr DocumentCase twoColourReceipts[] = {
    {"J4 grocery", j4GroceryReceipt, "j4-grocery.txt"},
    {"Vesk Orran", veskOrranReceipt, "vesk-orran.txt"},
    {"Haldovane", haldovaneReceipt, "haldovane.txt"},
    {"Zel bank", zelBankReceipt, "zel-bank.txt"},
    {"bakery", bakeryReceipt, "bakery.txt"},
    {"ice cream", iceCreamReceipt, "ice-cream.txt"},
    {"Chromlet", chromletLogoPrint, "chromlet.txt"},
};

// Joins ZEL_EXPECTED_DIR and the file name with a slash, and hands the loader DATE and TIME
// substitutions from defs, so an expected file can hold the same date and time the receipt prints.
// Callers that pass no defs get a default-constructed GlobalDefs.
test::ExpectedStream expected(const std::string &file, const GlobalDefs &defs = {})
{
    return test::loadExpectedStream(std::string(ZEL_EXPECTED_DIR) + "/" + file,
                                    {{"DATE", defs.sDate}, {"TIME", defs.sTime}});
}

// Fixes the date and time so the printed header, and with it the expected stream, is the same on
// every run.
GlobalDefs defsWithDate(const testing::ModelCase &model)
{
    GlobalDefs defs = testing::defsFor(model);
    defs.sDate = "03-07-2026";
    defs.sTime = "23:59:58";
    return defs;
}

// Each receipt must match its file write by write, since rig.serial.writes keeps every write
// separately, and must leave the virtual clock where it started.
TEST(TwoColourReceipts, EachSendsItsStream)
{
    // The receipts do not look at the model; the buttons' tab decides who sees them.
    for (const DocumentCase &receipt : twoColourReceipts) {
        // The first model stands for all of them, because the receipt functions do not read the
        // model fields.
        const GlobalDefs defs = defsWithDate(testing::allModels[0]);
        LinkRig rig;
        receipt.document(rig.link, defs);
        const test::StreamComparison result =
            test::compareWrites(expected(receipt.file, defs), rig.serial.writes);
        EXPECT_TRUE(result) << receipt.name << ": " << result.report;
        // Zero elapsed virtual time means the receipt made no pause of any length.
        EXPECT_EQ(rig.clock.elapsed(), 0ms) << receipt.name << " waits for nothing";
    }
}

// Finds every "GS #" command in the decoded stream and takes its third byte as the logo number.
// The number goes into printed when the very next command is "GS /", and into unprinted otherwise.
// For example, Haldovane selects 14 and prints it, then selects 15 with no print straight after.
TEST(TwoColourReceipts, PrintTheLogosTheDownloadStoredInTheirOrder)
{
    const struct
    {
        const char *name;
        Document document;
        std::vector<int> printed;   // logo selects followed by a print
        std::vector<int> unprinted; // logo selects followed by anything else
    } cases[] = {
        {"J4 grocery", j4GroceryReceipt, {1}, {}},   {"Vesk Orran", veskOrranReceipt, {15, 16}, {}},
        {"Haldovane", haldovaneReceipt, {14}, {15}}, {"Zel bank", zelBankReceipt, {117}, {}},
        {"bakery", bakeryReceipt, {5, 7}, {}},       {"ice cream", iceCreamReceipt, {4, 8}, {}},
        {"Chromlet", chromletLogoPrint, {11}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LinkRig rig;
        c.document(rig.link, defsWithDate(testing::allModels[0]));
        // Decodes the whole written stream as one run of bytes, so commands that span writes are
        // still found.
        const test::DecodedStream decoded = test::decodeStream(rig.serial.written());
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        const std::vector<test::DecodedCommand> commands = decoded.commands();
        std::vector<int> printed;
        std::vector<int> unprinted;
        for (std::size_t i = 0; i < commands.size(); ++i) {
            if (commands[i].name != "GS #")
                continue;
            // The bounds check counts a "GS #" that ends the stream as unprinted rather than
            // reading past the end.
            const bool print = i + 1 < commands.size() && commands[i + 1].name == "GS /";
            (print ? printed : unprinted).push_back(static_cast<std::uint8_t>(commands[i].bytes[2]));
        }
        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(unprinted, c.unprinted);
    }
}

// The pieces without a line feed rely on the printer's wrap at 44 columns:
// what runs together between line ends is whole 44-column lines, apart from
// the grocery's closing line that the final feed prints.
TEST(TwoColourReceipts, PiecesWithoutLineFeedsFillWhole44ColumnLines)
{
    // Collects every line longer than 30 characters whose length is not a multiple of 44, which is
    // the wrap width. For example, an 88-character run of text counts as two whole wrapped lines
    // and passes, while the grocery's 39-character closing line is flagged. Lines of 30 characters
    // or fewer are ordinary short lines and are not checked.
    const GlobalDefs defs = defsWithDate(testing::allModels[0]);
    for (Document document : {j4GroceryReceipt, bakeryReceipt, iceCreamReceipt}) {
        LinkRig rig;
        document(rig.link, defs);
        const test::DecodedStream decoded = test::decodeStream(rig.serial.written());
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        std::vector<std::string> unwrapped;
        for (const test::PrintedLine &line : decoded.lines())
            if (line.text.size() > 30 && line.text.size() % 44 != 0)
                unwrapped.push_back(line.text);
        // Function pointers compare equal only for the same function, so this picks out the
        // grocery receipt.
        if (document == j4GroceryReceipt)
            EXPECT_EQ(unwrapped, std::vector<std::string>{"       COME TO  J4 GROCERY  TO SAVE U $"});
        else
            EXPECT_TRUE(unwrapped.empty()) << unwrapped.front();
    }
}

// Expects colour 2 on every line containing "REG $" or "SAVINGS". Other lines expect colour 1 once
// the first regular price has appeared, and colour 0 before that. Exactly five lines must come out
// in colour 2.
TEST(TwoColourReceipts, RegularPricesAndSavingsPrintInTheSecondColour)
{
    LinkRig rig;
    veskOrranReceipt(rig.link, defsWithDate(testing::allModels[0]));
    const test::DecodedStream decoded = test::decodeStream(rig.serial.written());
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    // The heading and the first two items print in colour 0, the rest in
    // colour 1 but for the regular prices and the savings.
    int secondColourLines = 0;
    // Latches on the first "REG $" line and stays true; that line itself still expects colour 2
    // because the regular-price test is checked first.
    bool pastFirstRegularPrice = false;
    for (const test::PrintedLine &line : decoded.lines()) {
        // Blank lines are skipped, because they carry no text whose colour could be checked.
        if (line.text.empty())
            continue;
        const bool regular = line.text.find("REG $") != std::string::npos;
        const bool savings = line.text.find("SAVINGS") != std::string::npos;
        pastFirstRegularPrice = pastFirstRegularPrice || regular;
        EXPECT_EQ(line.attributes.colour, regular || savings ? 2 : (pastFirstRegularPrice ? 1 : 0))
            << line.text;
        EXPECT_TRUE(line.uniform()) << line.text;
        // Adding the bool counts 1 for each line in colour 2 and 0 otherwise.
        secondColourLines += line.attributes.colour == 2;
    }
    EXPECT_EQ(secondColourLines, 5);
}

// Expects seven writes: the first six go out with the busy depth at 0 and the last at depth 1. The
// busy state is raised once and lowered once, and exactly 15000 ms of virtual time pass in total.
TEST(LegacyColorization, DisableSendsTheZeroSettingsAndWaitsOutTheResetUnderTheHourglass)
{
    LinkRig rig;
    std::vector<int> hourglassAtWrite;
    // The hook runs before each write is transmitted, so it records the busy depth in force as
    // that write goes out.
    rig.serial.beforeTransmit = [&](const Bytes &) { hourglassAtWrite.push_back(rig.busy.depth); };
    disableLegacyColorization(rig.link, rig.busy);

    const test::StreamComparison result =
        test::compareWrites(expected("legacy-disable.txt"), rig.serial.writes);
    EXPECT_TRUE(result) << result.report;
    EXPECT_EQ(hourglassAtWrite, (std::vector<int>{0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(rig.busy.changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(rig.clock.elapsed(), 15000ms);
}

// The serial port reports busy until 4000 ms of virtual time. Enabling must wait at least that
// long, and must stop waiting within a second after the printer becomes ready.
TEST(LegacyColorization, EnableSendsTheSettingsAndWaitsForThePrinter)
{
    LinkRig rig;
    rig.serial.busy = true;
    // Runs when the virtual clock reaches 4000 ms, and clears the busy flag that the enable job is
    // polling.
    rig.clock.after(4000ms, [&] { rig.serial.busy = false; });
    enableLegacyColorization(rig.link);

    const test::StreamComparison result =
        test::compareWrites(expected("legacy-enable.txt"), rig.serial.writes);
    EXPECT_TRUE(result) << result.report;
    EXPECT_GE(rig.clock.elapsed(), 4000ms);
    EXPECT_LE(rig.clock.elapsed(), 5000ms) << "it stops waiting once the printer is ready";
}

// Besides matching its file, the job must take exactly 10000 ms of virtual time.
TEST(LegacyColorization, LegacyLogosOffSendsTheShortFormAndWaitsTenSeconds)
{
    LinkRig rig;
    disableLegacyLogos(rig.link);
    const test::StreamComparison result =
        test::compareWrites(expected("legacy-logos-off.txt"), rig.serial.writes);
    EXPECT_TRUE(result) << result.report;
    EXPECT_EQ(rig.clock.elapsed(), 10000ms);
}

// Beyond matching the expected writes, every double-width line must be at most 22 characters long.
// That is half of the 44 columns, because each double-width character takes two columns.
TEST(LegacyColorization, SampleReceipt)
{
    LinkRig rig;
    legacySampleReceipt(rig.link);
    const test::StreamComparison result =
        test::compareWrites(expected("legacy-sample.txt"), rig.serial.writes);
    EXPECT_TRUE(result) << result.report;
    const test::DecodedStream decoded = test::decodeStream(rig.serial.written());
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    for (const test::PrintedLine &line : decoded.lines())
        if (line.attributes.doubleWidth) {
            EXPECT_LE(line.text.size(), 22u) << "a double-width line fits the paper: " << line.text;
        }
}

} // namespace
} // namespace zel
