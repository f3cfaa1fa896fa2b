// The read, flip and print cycle against the link fakes in virtual time.
#include "expected_stream.h"
#include "link/link_error.h"
#include "rule_answers.h"
#include "shell/global_defs.h"
#include "slip_test_support.h"
#include "slips/check_face_columns.h"
#include "slips/read_flip_print.h"
#include "support/link_rig.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace zel::slips {
namespace {

using namespace std::chrono_literals;

const Bytes cr = hex("0D");
const Bytes lf = hex("0A");
// The warning box expected whenever the line ends without its CR, whether it was cut at the time
// limit or simply stopped.
const Message incomplete{"MICR data read may be incomplete", "MICR Read Warning", MessageIcon::Information,
                         MessageButtons::Ok};
// MAKER for a plain edition; partnerLine below replaces it for a partner edition.
const Bytes makerLine = "Zel" + lf + lf;
const Bytes partnerLine = "Morvan-Delkart" + lf;

// The defs of a model, a partner edition or not, with a firmware version.
GlobalDefs defsOf(const std::string &sModelName, bool partnerEdition, const Bytes &sFirmwareVersion)
{
    GlobalDefs defs;
    defs.sModelName = sModelName;
    defs.bModelRQ110 = partnerEdition;
    defs.sFirmwareVersion = sFirmwareVersion;
    return defs;
}

GlobalDefs k310()
{
    // Firmware 3.05 is the default for tests that do not care about the version.
    return defsOf("K310", false, "3.05");
}

class FlipCycle : public ::testing::Test
{
protected:
    void printerAnswers(std::string_view rules) { zel::testing::answerByRules(rig.serial, rules); }
    // One Ok answer for each box the case expects; an extra box would find no scripted answer.
    void expectBoxes(std::size_t count) { rig.prompter.answers.resize(count, MessageAnswer::Ok); }
    void run(const GlobalDefs &defs = k310()) { readFlipPrint(rig.link, rig.prompter, defs); }
    void expectWrites(const char *file, const sim::NotationVariables &variables = {})
    {
        zel::testing::expectWrittenStream(file, rig.serial.writes, variables);
    }

    zel::testing::LinkRig rig;
};

struct LineCase
{
    const char *name;
    const char *rules;
    std::vector<Message> boxes;
    Bytes line; // printed after "MICR Data:"
    // Virtual time the whole run takes, which shows where each wait ended.
    Milliseconds elapsed;
};

// Lets gtest print a case by its name instead of dumping the struct.
void PrintTo(const LineCase &line, std::ostream *out)
{
    *out << line.name;
}

// The line wait runs 2000 ms after the status: "status alone" ends at 300 + 2000 = 2300 ms, and in
// the slow line "1" comes at 900 ms, "2" at 1800 ms and the CR would come at 2700 ms, so the line
// is cut to "12" at 2000 ms with the warning; control bytes inside a line print as '?', so "1" GS
// "@1" 00 "2" becomes "1?@1?2".
const LineCase lineCases[] = {
    {"good read", R"(on 1B 77 01 after 50ms send 00 "123" CR)", {}, "123" + cr, 50ms},
    {"symbols stay as sent", R"(on 1B 77 01 send 00 "(021)12'34&5" CR)", {}, "(021)12'34&5" + cr, 0ms},
    {"line without CR", R"(on 1B 77 01 send 00 "12")", {incomplete}, "12", 2000ms},
    {"status alone", R"(on 1B 77 01 after 300ms send 00)", {incomplete}, "", 2300ms},
    {"slow line cut at 2 s",
     R"(on 1B 77 01 send 00; after 900ms send "1"; after 900ms send "2"; after 900ms send CR)",
     {incomplete},
     "12",
     2000ms},
    {"control bytes are not echoed", R"(on 1B 77 01 send 00 "1" GS "@1" 00 "2" CR)", {}, "1?@1?2" + cr, 0ms},
    {"status just before the limit", R"(on 1B 77 01 after 9900ms send 00 "5" CR)", {}, "5" + cr, 9900ms},
};

class FlipCycleLine : public FlipCycle, public ::testing::WithParamInterface<LineCase>
{
};

TEST_P(FlipCycleLine, EndorsesFlipsPrintsTheFaceAndTheLine)
{
    const LineCase &lineCase = GetParam();
    printerAnswers(lineCase.rules);
    expectBoxes(lineCase.boxes.size());
    run();
    // Boxes must match the case's list exactly and in order, so an empty list means no box at all.
    EXPECT_EQ(rig.prompter.shown, lineCase.boxes);
    expectWrites("flip-cycle-k310.txt", {{"MAKER", makerLine}, {"N", byte(0x12)}, {"LINE", lineCase.line}});
    EXPECT_EQ(rig.clock.elapsed(), lineCase.elapsed);
}

// Each instance is named from its case name through testCaseName.
INSTANTIATE_TEST_SUITE_P(Replies, FlipCycleLine, ::testing::ValuesIn(lineCases),
                         [](const ::testing::TestParamInfo<LineCase> &info) {
                             return zel::testing::testCaseName(info.param.name);
                         });

TEST_F(FlipCycle, ANonZeroStatusShowsItsBoxAndEndsWithStationSelectOne)
{
    struct StatusCase
    {
        const char *rules;
        const char *text;
    };
    // Status 01, 04 and 02 each have their own text; FF and the character '0' fall to the general
    // "Error reading MICR." text.
    const StatusCase statuses[] = {
        {R"(on 1B 77 01 send 01 "12" CR)", "Bad MICR read."},
        {R"(on 1B 77 01 send 04 CR)", "Printer does not detect MICR characters."},
        {R"(on 1B 77 01 send 02 "7" CR)", "Error reading MICR."},
        {R"(on 1B 77 01 send FF "7" CR)", "Error reading MICR."},
        {R"(on 1B 77 01 send '0' "7" CR)", "Error reading MICR."},
    };
    for (const StatusCase &status : statuses) {
        SCOPED_TRACE(status.text);
        // A fresh rig per status, because shown boxes and writes would otherwise pile up across
        // iterations.
        zel::testing::LinkRig fresh;
        zel::testing::answerByRules(fresh.serial, status.rules);
        fresh.prompter.answers = {MessageAnswer::Ok};
        readFlipPrint(fresh.link, fresh.prompter, k310());
        ASSERT_EQ(fresh.prompter.shown.size(), 1u);
        EXPECT_EQ(fresh.prompter.shown.front(),
                  (Message{status.text, "MICR Error", MessageIcon::Exclamation, MessageButtons::Ok}));
        zel::testing::expectWrittenStream("flip-cycle-stopped.txt", fresh.serial.writes);
        // The bytes after a bad status stay in the input, since the cycle stops reading at the
        // status.
        EXPECT_GT(fresh.serial.waiting(), 0u) << "what follows the status stays unread";
    }
}

TEST_F(FlipCycle, WithoutAStatusByteTheSlipEndIsSentAfterTenSecondsAndTheOperatorTold)
{
    // A silent printer and one answering at 10500 ms behave the same, because the status wait
    // gives up at 10000 ms.
    for (const char *rules : {"", R"(on 1B 77 01 after 10500ms send 00 "1" CR)"}) {
        SCOPED_TRACE(rules);
        zel::testing::LinkRig fresh;
        zel::testing::answerByRules(fresh.serial, rules);
        fresh.prompter.answers = {MessageAnswer::Ok};
        readFlipPrint(fresh.link, fresh.prompter, k310());
        zel::testing::expectWrittenStream("flip-cycle-silent.txt", fresh.serial.writes);
        EXPECT_EQ(fresh.clock.elapsed(), 10000ms);
        ASSERT_EQ(fresh.prompter.shown.size(), 1u);
        EXPECT_EQ(fresh.prompter.shown.front().title, "MICR Error");
        EXPECT_EQ(fresh.prompter.shown.front().icon, MessageIcon::Exclamation);
        // Only part of the text is checked, so wording around "did not answer" may change freely.
        EXPECT_NE(fresh.prompter.shown.front().text.find("did not answer"), std::string::npos);
    }
}

TEST_F(FlipCycle, ModelAndFirmwareChooseTheBranch)
{
    struct BranchCase
    {
        const char *name;
        GlobalDefs defs;
        const char *file;
        Bytes maker;
        std::uint8_t payeeColumn;
    };
    // For K310 the firmware does not matter, and RQ140 goes down the K310 branch. For K320 the
    // firmware is compared as text: "2.40" takes the older stream with payee column 0x22, while
    // "2.41" and "3.00" take the newer one. "10.0" sorts below "2.41" because '1' sorts before
    // '2', and "Imag" sorts above every digit, so it takes the newer stream. K360 and L410 take
    // the other-model stream whatever their partner flag.
    const BranchCase branches[] = {
        {"K310", defsOf("K310", false, "2.40"), "flip-cycle-k310.txt", makerLine, 0x12},
        {"RQ140", defsOf("RQ140", false, "3.05"), "flip-cycle-k310.txt", makerLine, 0x12},
        {"K310 partner", defsOf("K310", true, "3.05"), "flip-cycle-k310.txt", partnerLine, 0x12},
        {"K320 2.40", defsOf("K320", false, "2.40"), "flip-cycle-k320-older.txt", {}, 0x22},
        {"K320 2.41", defsOf("K320", false, "2.41"), "flip-cycle-k320.txt", {}, 0x12},
        {"K320 3.00", defsOf("K320", false, "3.00"), "flip-cycle-k320.txt", {}, 0x12},
        {"K320 10.0 compares as text", defsOf("K320", false, "10.0"), "flip-cycle-k320-older.txt", {}, 0x22},
        {"K320 time-out text", defsOf("K320", false, "Imag"), "flip-cycle-k320.txt", {}, 0x12},
        {"K360", defsOf("K360", false, "3.05"), "flip-cycle-other-model.txt", {}, 0x12},
        {"L410", defsOf("L410", true, "3.05"), "flip-cycle-other-model.txt", {}, 0x12},
    };
    for (const BranchCase &branch : branches) {
        SCOPED_TRACE(branch.name);
        zel::testing::LinkRig fresh;
        // The same fixed reply for every branch, so only the defs change the stream.
        zel::testing::answerByRules(fresh.serial, R"(on 1B 77 01 send 00 "42" CR)");
        readFlipPrint(fresh.link, fresh.prompter, branch.defs);
        zel::testing::expectWrittenStream(
            branch.file, fresh.serial.writes,
            {{"MAKER", branch.maker}, {"N", byte(branch.payeeColumn)}, {"LINE", "42" + cr}});
    }
}

TEST_F(FlipCycle, TheModelChosenWhileTheCheckIsReadDecidesWhatIsPrinted)
{
    // The status comes at 500 ms and the line's CR at 900 ms; the model
    // changes before the status, or between the status and the CR.
    struct ChangeCase
    {
        const char *name;
        Milliseconds at;
        const char *model;
        const char *file;
    };
    const ChangeCase changes[] = {
        {"K320 during the status wait", 200ms, "K320", "flip-cycle-k320.txt"},
        {"K360 during the line", 700ms, "K360", "flip-cycle-other-model.txt"},
    };
    for (const ChangeCase &change : changes) {
        SCOPED_TRACE(change.name);
        zel::testing::LinkRig fresh;
        zel::testing::answerByRules(
            fresh.serial, R"(on 1B 77 01 after 500ms send 00 "42"; after 400ms send CR)", &fresh.clock);
        GlobalDefs defs = k310();
        // defs is captured by reference, so the change hits the object readFlipPrint is reading;
        // both cases print the new model's stream, which shows the model is read no earlier than
        // 700 ms, after the status.
        fresh.clock.after(change.at, [&defs, &change] { defs.sModelName = change.model; });
        readFlipPrint(fresh.link, fresh.prompter, defs);
        EXPECT_TRUE(fresh.prompter.shown.empty());
        zel::testing::expectWrittenStream(change.file, fresh.serial.writes,
                                          {{"MAKER", makerLine}, {"N", byte(0x12)}, {"LINE", "42" + cr}});
    }
}

TEST_F(FlipCycle, AnyPartnerFlagPrintsThePartnersLine)
{
    using Flag = bool GlobalDefs::*;
    // Any one of these three flags marks a partner edition, while bModelRQ120 does not.
    for (const Flag flag : {&GlobalDefs::bModelRQ110, &GlobalDefs::bModelRQ130, &GlobalDefs::bModelRQ140}) {
        GlobalDefs defs;
        defs.sModelName = "K310";
        defs.*flag = true;
        EXPECT_TRUE(flipCycleModel(defs).partnerEdition);
    }
    GlobalDefs plain;
    plain.sModelName = "K310";
    plain.bModelRQ120 = true;
    plain.sFirmwareVersion = "2.41";
    const FlipCycleModel model = flipCycleModel(plain);
    EXPECT_FALSE(model.partnerEdition);
    EXPECT_EQ(model.sModelName, "K310");
    // flipCycleModel copies the name and firmware unchanged.
    EXPECT_EQ(model.sFirmwareVersion, "2.41");
}

TEST_F(FlipCycle, PurgesBeforeTheReadAndAfterTheLastWrite)
{
    // A stale reply already sits in the input, and "XY" trails the line, so both purges have
    // something to clear; nothing may be left waiting at the end.
    rig.serial.receive(hex("00 39 0D"));
    printerAnswers(R"(on 1B 77 01 send 00 "1" CR "XY")");
    run();
    const auto &calls = rig.serial.calls;
    const auto firstTransmit = std::find(calls.begin(), calls.end(), "Transmit");
    EXPECT_EQ(std::count(calls.begin(), firstTransmit, "PurgeInComm"), 1);
    // Reverse iterators count only the purges after the last transmit.
    const auto lastTransmit = std::find(calls.rbegin(), calls.rend(), "Transmit");
    EXPECT_EQ(std::count(calls.rbegin(), lastTransmit, "PurgeInComm"), 1);
    EXPECT_EQ(rig.serial.waiting(), 0u);
    EXPECT_EQ(rig.serial.writes.back(), hex("1B 40"));
}

TEST_F(FlipCycle, ALinkFailureEndsTheCycleWithTheLinkError)
{
    printerAnswers(R"(on 1B 77 01 send 00 "1" CR)");
    rig.serial.beforeTransmit = [this](const Bytes &data) {
        if (data == hex("1B 77 46"))
            rig.serial.failTransmit = true;
    };
    // readFlipPrint lets the LinkError escape; the button handler in the cycle button tests turns
    // the same failing write into the "Printer Link Error" box.
    EXPECT_THROW(run(), LinkError);
}

// Read down one character position of a group's column strings.
std::string readDown(const ColumnGroup &group, std::size_t position)
{
    std::string spelled;
    for (std::string_view text : group.texts)
        spelled += text.at(position - 1);
    return spelled;
}

TEST(CheckFaceColumns, SpellThePayeeDateAndAmount)
{
    EXPECT_EQ(readDown(columnGroupA(), 6), "STORE NAME HERE  ");
    EXPECT_EQ(readDown(columnGroupA(), 8), "TWELVE AND 67/100");
    EXPECT_EQ(readDown(columnGroupB(), 2), "FEB 11 2001       ");
    EXPECT_EQ(readDown(columnGroupB(), 7), "         ****12.67");
    EXPECT_EQ(readDown(columnGroupD(), 4), "OCT 04 1998 ");
    EXPECT_EQ(readDown(columnGroupD(), 7), "   ****12.67");
    // Group C shares group A's text storage, not merely equal text.
    EXPECT_EQ(columnGroupC().texts.data(), columnGroupA().texts.data());
    const std::uint8_t parameters[] = {columnGroupA().n, columnGroupB().n, columnGroupC().n,
                                       columnGroupD().n};
    // These n values are the payee column parameters: 0x12 is the N used in the K310 streams, and
    // 0x22 is used in the older K320 stream.
    EXPECT_EQ(toHex(Bytes(parameters, parameters + 4)), "12 11 22 21");
}

} // namespace
} // namespace zel::slips
