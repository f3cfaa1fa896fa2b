// The slip document buttons and "Bank Check" on the main window, on the link
// fakes in virtual time: what each click sends, the busy guard, a failing link.
#include "expected_stream.h"
#include "shell/shell_rig.h"
#include "slips/ui/slip_document_buttons.h"

#include <QAbstractButton>
#include <gtest/gtest.h>
#include <string>

namespace zel::slips {
namespace {

using namespace std::chrono_literals;

// The seven buttons the tests click. The busy-guard, mixing and link-failure tests loop over all
// of them, and their count matches the 7 that the attach call is expected to report.
constexpr const char *allButtons[] = {"CmdFrankCheck", "CmdDepSlip",    "CmdPrntCheck", "cmdColumn42",
                                      "cmdColumn80",   "CmdSimpleFlip", "btnBankCheck"};

// A shell rig set to the L410 edition, with a clamp delay of 10 and a start-up date, all set
// before the buttons are attached. The expected streams use CLAMP 10 and SDATE 12-31-2025 to match
// these values.
struct ButtonRig
{
    ButtonRig()
    {
        rig.defs.bModelL410 = true;
        rig.defs.sModelName = "L410";
        rig.defs.iClampDelay = 10;
        rig.defs.sDate = "12-31-2025";
        attached = attachSlipDocumentButtons(rig.window);
    }
    void click(const char *name)
    {
        QAbstractButton *button = rig.window.findChild<QAbstractButton *>(name);
        ASSERT_NE(button, nullptr) << name;
        // A disabled QAbstractButton ignores click(), so the button is enabled first. The ASSERT
        // above only returns from this helper, not from the calling test.
        button->setEnabled(true);
        button->click();
    }

    zel::testing::ShellRig rig;
    // Number returned by attachSlipDocumentButtons. The first test expects 7.
    int attached = 0;
};

TEST(SlipDocumentButtons, EachButtonSendsItsDocumentInsideTheBusyBox)
{
    // The shell rig's clock reads 03-07-2026 23:59:59.
    const std::string maker = "W \" \"*33 \"Zel\" LF LF\n";
    // Each button with the notation of its expected stream. The bank check also expects a GS ETX
    // 03 write after its page.
    const struct
    {
        const char *button;
        const char *stream;
    } cases[] = {
        {"CmdFrankCheck", "INCLUDE frank-check.txt"},
        {"CmdDepSlip", "INCLUDE deposit-slip.txt"},
        {"CmdPrntCheck", "INCLUDE personal-check.txt"},
        {"cmdColumn42", "INCLUDE column-42.txt"},
        {"cmdColumn80", "INCLUDE column-80.txt"},
        {"CmdSimpleFlip", "INCLUDE check-flip.txt"},
        {"btnBankCheck", "INCLUDE bank-check.txt\nW GS ETX 03"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        // A fresh rig per case, so the writes and prompts of one button never carry over to the
        // next.
        ButtonRig buttons;
        EXPECT_EQ(buttons.attached, 7);
        bool boxShownDuringJob = true;
        // Runs before every write. The flag stays true only if the job box was busy at each write
        // of the click.
        buttons.rig.serial.beforeTransmit = [&](const Bytes &) {
            boxShownDuringJob = boxShownDuringJob && buttons.rig.window.jobs().busy();
        };
        buttons.click(c.button);

        // NAME is padded with 19 spaces for the 42-column slip and with 16 for the other
        // documents. CLAMP is the byte 10 set in the rig, and SDATE is the start-up date, not the
        // clock.
        const sim::NotationVariables variables = {
            {"NAME_LINE", sim::parseBytes(R"(" "*33 "Zel" LF LF)")},
            {"SDATE", "12-31-2025"},
            {"DATE", "03-07-2026"},
            {"TIME", "23:59:59"},
            {"NAME", std::string(c.button == std::string("cmdColumn42") ? 19 : 16, ' ') + "Zel"},
            {"CLAMP", byte(10)},
            {"PAYEE", std::string(21, ' ') + "Zel"},
        };
        const auto expected = test::parseExpectedStream(c.stream, variables, ZEL_EXPECTED_DIR);
        const auto result = test::compareWrites(expected, buttons.rig.serial.writes);
        EXPECT_TRUE(result) << result.report;
        EXPECT_TRUE(boxShownDuringJob);
        EXPECT_FALSE(buttons.rig.window.jobs().busy());
        EXPECT_TRUE(buttons.rig.prompter.shown.empty());
    }
}

TEST(SlipDocumentButtons, DoNothingWhileAnotherJobRuns)
{
    ButtonRig buttons;
    // Marks a job as running. Every click must then send no bytes and make no serial call. The
    // flag is released at the end of the test.
    buttons.rig.window.jobs().PrtMsgStart();
    for (const char *name : allButtons)
        buttons.click(name);
    EXPECT_TRUE(buttons.rig.serial.writes.empty());
    EXPECT_TRUE(buttons.rig.serial.calls.empty());
    buttons.rig.window.jobs().PrtMsgEnd();
}

TEST(SlipDocumentButtons, AClickDuringTheBankCheckWaitDoesNotMixIntoIt)
{
    ButtonRig buttons;
    // The operator clicks every button while the bank check waits for its report.
    buttons.rig.clock.after(5000ms, [&] {
        for (const char *name : allButtons)
            buttons.click(name);
    });
    buttons.click("btnBankCheck");

    const auto expected = test::parseExpectedStream(
        "INCLUDE bank-check.txt\nW GS ETX 03", {{"CLAMP", byte(10)}, {"PAYEE", std::string(21, ' ') + "Zel"}},
        ZEL_EXPECTED_DIR);
    const auto result = test::compareWrites(expected, buttons.rig.serial.writes);
    EXPECT_TRUE(result) << result.report;
    EXPECT_EQ(buttons.rig.clock.elapsed(), 15000ms);
    EXPECT_FALSE(buttons.rig.window.jobs().busy());
}

TEST(SlipDocumentButtons, ALinkFailureShowsOneBoxAndFreesTheWindow)
{
    for (const char *name : allButtons) {
        SCOPED_TRACE(name);
        ButtonRig buttons;
        int writes = 0;
        buttons.rig.serial.beforeTransmit = [&](const Bytes &) {
            // The third write fails, so only two writes are recorded and none follow it.
            if (++writes == 3)
                buttons.rig.serial.failTransmit = true;
        };
        // Answer for the single error box the failure must raise.
        buttons.rig.prompter.answers.push_back(MessageAnswer::Ok);
        buttons.click(name);
        ASSERT_EQ(buttons.rig.prompter.shown.size(), 1u);
        EXPECT_EQ(buttons.rig.prompter.shown.front().title, "Printer Link Error");
        EXPECT_EQ(buttons.rig.serial.writes.size(), 2u) << "nothing after the failed write";
        EXPECT_FALSE(buttons.rig.window.jobs().busy());
    }
}

} // namespace
} // namespace zel::slips
