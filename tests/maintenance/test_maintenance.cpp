// The flash erase, clearing an error condition and the reset, against the
// link fakes in virtual time.
#include "link/link_error.h"
#include "maintenance_fixture.h"
#include "shell/maintenance.h"
#include "support/link_rig.h"

#include <gtest/gtest.h>
#include <optional>

namespace zel {
namespace {

using namespace std::chrono_literals;
using testing::LinkRig;

// Adds to the link fakes a prompter wrapper that records the pointer state at each box, and the
// MaintenanceServices under test; boxes is declared before services because members are built in
// declaration order and services is built from boxes.
struct MaintenanceRig : LinkRig
{
    testing::PointerAwarePrompter boxes{prompter, busy};
    MaintenanceServices services{link, boxes, busy};
};

// The warning expected before every erase of the K360; the model name sits inside the text, as the
// L410 test further down shows.
const Message eraseWarningK360{"You are about to ERASE the flash memory in the printer.\n"
                               "If you continue, it will erase the logos in the K360.\n"
                               "Do you wish to proceed?\n",
                               "Warning!", MessageIcon::Exclamation, MessageButtons::YesNo};

// Expected only when the operator agreed and no answer from the printer arrived within the waits.
const Message eraseFailureK360{
    "K360 Demo Failed to Receive Verification of Flash Erase. \n"
    "Please Exit Application, Check Communications, Printer Connections and Power,\n"
    "Then Re-Start Application.",
    "Printer Detection Error", MessageIcon::Exclamation, MessageButtons::Ok};

// One erase scenario. The silent rows give each wait a length of 15 s: five waits end at 75000 ms
// and two at 30000 ms, so an answer at 74900 ms with five waits succeeds, while one at 31000 ms
// with two waits fails after 30000 ms.
struct EraseCase
{
    const char *name;
    MessageAnswer answer;
    // How many waits EraseFlash may spend on the printer's answer.
    std::int16_t waitCount;
    std::optional<Milliseconds> answerAfter; // the printer's byte after the erase command
    bool staleByteAfterPurge;                // a byte that arrives between the purge and the command
    bool expectedResult;
    // Only successful rows list the follow-up command as a second write; a failed erase writes the
    // erase command alone and a declined one writes nothing.
    std::vector<Bytes> expectedWrites;
    Milliseconds expectedElapsed;
};

class EraseFlashTest : public ::testing::TestWithParam<EraseCase>
{
};

TEST_P(EraseFlashTest, SendsWaitsAndAnswersAsTheOperatorAndPrinterDecide)
{
    const EraseCase &c = GetParam();
    MaintenanceRig rig;
    // The first queued answer goes to the warning box.
    rig.prompter.answers.push_back(c.answer);
    if (c.answerAfter)
        rig.serial.answer(hex("1D 40 31"), hex("01"), *c.answerAfter);
    if (c.staleByteAfterPurge)
        rig.serial.beforeTransmit = [&rig](const Bytes &data) {
            if (data == hex("1D 40 31"))
                rig.serial.receive(hex("00"));
        };
    // A failed erase after Yes shows a second box, so an Ok is queued for it.
    const bool expectFailureBox = c.answer == MessageAnswer::Yes && !c.expectedResult;
    if (expectFailureBox)
        rig.prompter.answers.push_back(MessageAnswer::Ok);

    const bool result = EraseFlash(rig.services, "K360", c.waitCount);

    EXPECT_EQ(result, c.expectedResult);
    EXPECT_EQ(rig.serial.writes, c.expectedWrites);
    EXPECT_EQ(rig.clock.elapsed(), c.expectedElapsed);
    // ASSERT so that front() is never taken on an empty list.
    ASSERT_FALSE(rig.prompter.shown.empty());
    EXPECT_EQ(rig.prompter.shown.front(), eraseWarningK360);
    if (expectFailureBox) {
        ASSERT_EQ(rig.prompter.shown.size(), 2u);
        EXPECT_EQ(rig.prompter.shown[1], eraseFailureK360);
        // Index 1 is the failure box, so the busy hold must already be released when it appears.
        EXPECT_FALSE(rig.boxes.hourglassAtBox[1]) << "the pointer is restored before the failure box";
    } else {
        EXPECT_EQ(rig.prompter.shown.size(), 1u);
    }
    // A depth of zero shows that every busy hold taken during the erase was released.
    EXPECT_EQ(rig.busy.depth, 0);
    if (c.answer != MessageAnswer::Yes) {
        EXPECT_TRUE(rig.serial.calls.empty()) << "a declined erase does not even purge";
        EXPECT_TRUE(rig.busy.changes.empty());
    } else {
        // The purge must come first, so only bytes that arrive after it can count as the answer.
        const std::vector<std::string> operations = testing::purgesAndWrites(rig.serial.calls);
        ASSERT_GE(operations.size(), 2u);
        EXPECT_EQ(operations[0], "PurgeInComm");
        EXPECT_EQ(operations[1], "Transmit");
        // Exactly one busy hold spans the whole erase: set once, cleared once.
        EXPECT_EQ(rig.busy.changes, (std::vector<bool>{true, false}));
    }
    if (c.expectedResult) {
        // The answer is seen as waiting input and is not read away.
        EXPECT_GT(rig.serial.waiting(), 0u) << "the answer stays in the input";
    }
}

// Shared by the rows below; the test body spells the same bytes out itself.
const Bytes eraseCommand = hex("1D 40 31");
const Bytes afterAnswer = hex("1D 22 31");

// The lambda names each instance after its row, so row names must be unique and valid test-name
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, EraseFlashTest,
    ::testing::Values(
        EraseCase{"Declined", MessageAnswer::No, 5, 10ms, false, false, {}, 0ms},
        EraseCase{"AnsweredAfter3s",
                  MessageAnswer::Yes,
                  5,
                  3000ms,
                  false,
                  true,
                  {eraseCommand, afterAnswer},
                  3000ms},
        EraseCase{"AnsweredJustBeforeTheLastWaitEnds",
                  MessageAnswer::Yes,
                  5,
                  74900ms,
                  false,
                  true,
                  {eraseCommand, afterAnswer},
                  74900ms},
        EraseCase{
            "SilentForFiveWaits", MessageAnswer::Yes, 5, std::nullopt, false, false, {eraseCommand}, 75000ms},
        EraseCase{
            "SilentWithTwoWaits", MessageAnswer::Yes, 2, std::nullopt, false, false, {eraseCommand}, 30000ms},
        EraseCase{"AnsweredAfterTheLastWait",
                  MessageAnswer::Yes,
                  2,
                  31000ms,
                  false,
                  false,
                  {eraseCommand},
                  30000ms},
        EraseCase{"StaleByteCountsAsTheAnswer",
                  MessageAnswer::Yes,
                  5,
                  std::nullopt,
                  true,
                  true,
                  {eraseCommand, afterAnswer},
                  0ms}),
    [](const ::testing::TestParamInfo<EraseCase> &info) { return std::string(info.param.name); });

// With one wait and no answer the erase fails, so both boxes appear; rfind from position 0 checks
// that the failure text starts with the model name.
TEST(EraseFlash, ModelNameComesIntoBothBoxes)
{
    MaintenanceRig rig;
    rig.prompter.answers = {MessageAnswer::Yes, MessageAnswer::Ok};
    EXPECT_FALSE(EraseFlash(rig.services, "L410", 1));
    ASSERT_EQ(rig.prompter.shown.size(), 2u);
    EXPECT_NE(rig.prompter.shown[0].text.find("erase the logos in the L410.\n"), std::string::npos);
    EXPECT_EQ(
        rig.prompter.shown[1].text.rfind("L410 Demo Failed to Receive Verification of Flash Erase. \n", 0),
        0u);
}

// A failed transmit escapes EraseFlash as LinkError, and the busy hold is still released on the
// way out.
TEST(EraseFlash, ALinkFailureLeavesThePointerRestored)
{
    MaintenanceRig rig;
    rig.prompter.answers.push_back(MessageAnswer::Yes);
    rig.serial.failTransmit = true;
    EXPECT_THROW(EraseFlash(rig.services, "K360", 5), LinkError);
    EXPECT_EQ(rig.busy.depth, 0);
}

// Each row runs on a fresh rig: No sends nothing and spends no time, Yes sends two commands and
// waits the fixed second.
TEST(ClearErrorCondition, AsksFirstAndSendsNothingUnlessYes)
{
    const Message warning{"You are about to REBOOT the printer\n           Do you wish to proceed?\n",
                          "Warning!", MessageIcon::Exclamation, MessageButtons::YesNo};
    struct Row
    {
        MessageAnswer answer;
        std::vector<Bytes> writes;
        Milliseconds elapsed;
    };
    for (const Row &row : {Row{MessageAnswer::No, {}, 0ms},
                           Row{MessageAnswer::Yes, {hex("1D 03 02"), hex("1D FF")}, 1000ms}}) {
        MaintenanceRig rig;
        rig.prompter.answers.push_back(row.answer);
        ClearErrorCondition(rig.services);
        EXPECT_EQ(rig.prompter.shown, std::vector<Message>{warning});
        EXPECT_EQ(rig.serial.writes, row.writes);
        // The wait for the printer: a fixed second, then ready at once.
        EXPECT_EQ(rig.clock.elapsed(), row.elapsed);
        EXPECT_EQ(rig.busy.depth, 0);
    }
}

// The fake holds clear-to-send low until 4000 ms of virtual time; the callback at 2000 ms samples
// the busy depth mid-wait, and no box appears because the reset asks nothing.
TEST(ResetPrinter, SendsTheResetAndWaitsForThePrinter)
{
    MaintenanceRig rig;
    rig.serial.cts = false;
    // after() runs the callback at that virtual time, so the wait ends exactly at 4000 ms.
    rig.clock.after(4000ms, [&rig] { rig.serial.cts = true; });
    std::optional<bool> hourglassDuringWait;
    rig.clock.after(2000ms, [&] { hourglassDuringWait = rig.busy.depth > 0; });
    ResetPrinter(rig.services);
    EXPECT_EQ(rig.serial.writes, std::vector<Bytes>{hex("1D FF")});
    EXPECT_EQ(rig.clock.elapsed(), 4000ms) << "until the printer is clear to send again";
    EXPECT_EQ(hourglassDuringWait, true) << "no job starts while the printer restarts";
    EXPECT_EQ(rig.busy.depth, 0);
    EXPECT_TRUE(rig.prompter.shown.empty());
}

} // namespace
} // namespace zel
