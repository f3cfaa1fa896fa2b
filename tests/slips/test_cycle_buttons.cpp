// The check cycle buttons on the main window, on link fakes in virtual time.
#include "expected_stream.h"
#include "rule_answers.h"
#include "shell/shell_rig.h"
#include "slip_test_support.h"
#include "slips/ui/cycle_buttons.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

namespace zel::slips {
namespace {

using namespace std::chrono_literals;

// Carriage return that ends each line the rule answers send, appended to the expected LINE values
// below.
const Bytes cr = hex("0D");

// Each test gets a fresh ShellRig with the cycle buttons attached, so writes, boxes and the busy
// flag start empty, except where a test loops over cases on this one rig.
class CycleButtons : public ::testing::Test
{
protected:
    CycleButtons()
    {
        // Must agree with the CLAMP value byte(5) that expectWrites puts into every expected
        // stream; changing only one of them makes every stream comparison fail.
        rig.defs.iClampDelay = 5;
        attachCycleButtons(rig.window);
    }

    // Each of the three flags is recomputed from the name, so switching models in a loop clears
    // the previous model's flag; "L410" leaves only bModelL410 true, and an unlisted name leaves
    // all three false.
    void becomeModel(const char *name)
    {
        rig.defs.sModelName = name;
        rig.defs.bModelK310 = rig.defs.sModelName == "K310";
        rig.defs.bModelL410 = rig.defs.sModelName == "L410";
        rig.defs.bModelK330 = rig.defs.sModelName == "K330";
    }
    void printerAnswers(std::string_view rules)
    {
        // Passing the rig's clock lets rules with an after delay fire in the same virtual time as
        // the clock.after probes the tests schedule.
        zel::testing::answerByRules(rig.serial, rules, &rig.clock);
    }
    void click(const char *name)
    {
        QAbstractButton *button = rig.window.findChild<QAbstractButton *>(name);
        // An ASSERT inside a helper returns only from click, so the calling test goes on after a
        // missing button.
        ASSERT_NE(button, nullptr) << name;
        // A disabled QAbstractButton ignores click(), so each button is enabled first, whatever
        // state the window left it in.
        button->setEnabled(true);
        button->click();
    }
    void expectWrites(const char *file, const sim::NotationVariables &extra = {})
    {
        sim::NotationVariables variables{{"CLAMP", byte(5)}};
        variables.insert(extra.begin(), extra.end());
        zel::testing::expectWrittenStream(file, rig.serial.writes, variables);
    }

    // Declared before rig because rig is built with its address, and members are initialized in
    // declaration order.
    zel::testing::RecordingProgramControl program;
    zel::testing::ShellRig rig{&program};
};

TEST_F(CycleButtons, ReadFlipPrintRunsTheCycleWithoutTheBusyBox)
{
    becomeModel("K310");
    printerAnswers(R"(on 1B 77 01 after 100ms send 00 "1(2" CR)");
    // Both flags start at the value the checks reject, so a probe that never fires fails the test;
    // the probes at 50 ms and 60 ms fall inside the 100 ms the printer takes to answer the read.
    bool boxShownDuringTheRead = true;
    rig.clock.after(50ms, [&] { boxShownDuringTheRead = rig.window.jobs().printMessage().boxShown(); });
    bool heldDuringTheRead = false;
    rig.clock.after(60ms, [&] { heldDuringTheRead = rig.busy.busy(); });
    click("CmdFullCycle");
    expectWrites("flip-cycle-k310.txt",
                 {{"MAKER", "Zel" + hex("0A 0A")}, {"N", byte(0x12)}, {"LINE", "1(2" + cr}});
    EXPECT_FALSE(boxShownDuringTheRead);
    EXPECT_TRUE(heldDuringTheRead) << "the cycle keeps other jobs off the link";
    EXPECT_FALSE(rig.busy.busy());
}

TEST_F(CycleButtons, FrankBackOfCheckEmptiesTheMicrLineFirst)
{
    becomeModel("L410");
    // A line from an earlier read is planted so the test can see the frank job empty it; the 00
    // status answer lets the job end without any box.
    rig.defs.sMicrLine = "12345678" + cr;
    printerAnswers("on 1B 76 send 00");
    click("cmdCheckFrank");
    expectWrites("frank-l410-answered.txt");
    EXPECT_TRUE(rig.defs.sMicrLine.empty());
    EXPECT_FALSE(rig.busy.busy());
    EXPECT_TRUE(rig.prompter.shown.empty());
}

TEST_F(CycleButtons, TheHiddenReadAndEndorseButtonRunsTheCycle)
{
    becomeModel("K330");
    printerAnswers(R"(on 1B 77 01 send 00 "(1234)78" CR
                      on 1B 76 send 00)");
    click("cmdReadPrintEndorse");
    // This model's maker text is padded with 21 spaces, and the read line is kept in sMicrLine
    // with its CR.
    expectWrites("read-endorse-k330.txt", {{"MAKER", Bytes(21, ' ') + "Zel"}, {"LINE", "(1234)78" + cr}});
    EXPECT_EQ(rig.defs.sMicrLine, "(1234)78" + cr);
}

TEST_F(CycleButtons, NoButtonSendsWhileAJobRuns)
{
    becomeModel("K310");
    BusyHold otherJob(rig.busy);
    for (const char *name : {"CmdFullCycle", "cmdCheckFrank", "cmdReadPrintEndorse"})
        click(name);
    EXPECT_TRUE(rig.serial.writes.empty());
    // Not even a purge happens, so each handler stops before it touches the link.
    EXPECT_EQ(rig.serial.callCount("PurgeInComm"), 0);
}

TEST_F(CycleButtons, AClickDuringAWaitStartsNothing)
{
    struct WaitCase
    {
        const char *running;
        const char *model;
        const char *rules;
        const char *file;
        const char *clickedMeanwhile;
    };
    // Empty rules leave the printer silent, so the running job is still waiting when the second
    // click comes at 5000 ms; the third case clicks the same frank button again.
    const WaitCase waits[] = {
        {"CmdFullCycle", "K310", "", "flip-cycle-silent.txt", "cmdCheckFrank"},
        {"cmdCheckFrank", "L410", "", "frank-l410-silent.txt", "CmdFullCycle"},
        {"cmdCheckFrank", "L410", "", "frank-l410-silent.txt", "cmdCheckFrank"},
    };
    for (const WaitCase &wait : waits) {
        SCOPED_TRACE(std::string(wait.running) + " then " + wait.clickedMeanwhile);
        // All cases share one rig, so the previous case's writes and boxes are cleared first.
        rig.serial.writes.clear();
        rig.prompter.shown.clear();
        becomeModel(wait.model);
        // Only the flip cycle gets an Ok answer, for the one box it shows when the read goes
        // unanswered; the frank job gets none.
        rig.prompter.answers.assign(std::string_view(wait.running) == "CmdFullCycle" ? 1 : 0,
                                    MessageAnswer::Ok);
        rig.clock.after(5000ms, [this, &wait] { click(wait.clickedMeanwhile); });
        click(wait.running);
        expectWrites(wait.file);
        EXPECT_FALSE(rig.busy.busy());
    }
}

TEST_F(CycleButtons, APrinterThatGoesAwayGivesTheLinkBoxAndTheButtonsBack)
{
    struct DropCase
    {
        const char *button;
        const char *model;
        Bytes lastWrite; // the write that fails
    };
    const DropCase drops[] = {
        {"CmdFullCycle", "K310", hex("1B 77 46")},
        {"cmdCheckFrank", "L410", hex("14 02")},
        {"cmdReadPrintEndorse", "K330", hex("1B 76")},
    };
    // Each case builds its own program and rig, so an earlier case's failTransmit flag cannot
    // reach it.
    for (const DropCase &drop : drops) {
        SCOPED_TRACE(drop.button);
        zel::testing::RecordingProgramControl freshProgram;
        zel::testing::ShellRig fresh{&freshProgram};
        attachCycleButtons(fresh.window);
        fresh.defs.iClampDelay = 5;
        fresh.defs.sModelName = drop.model;
        fresh.defs.bModelL410 = fresh.defs.sModelName == "L410";
        zel::testing::answerByRules(fresh.serial, R"(on 1B 77 01 send 00 "1" CR
                                                     on 1B 76 send 00 | send 40)",
                                    &fresh.clock);
        // Keeps the rule-answering hook so the wrapper still answers before deciding whether to
        // fail.
        const auto answers = fresh.serial.beforeTransmit;
        fresh.serial.beforeTransmit = [&fresh, &drop, answers](const Bytes &data) {
            answers(data);
            // The flag is set before this transmit goes out, so the matched write is itself the
            // one that fails.
            if (data == drop.lastWrite)
                fresh.serial.failTransmit = true;
        };
        fresh.prompter.answers = {MessageAnswer::Ok};
        QAbstractButton *button = fresh.window.findChild<QAbstractButton *>(drop.button);
        button->setEnabled(true);
        button->click();
        // Exactly one box, the link error, and afterwards neither the busy flag nor the print
        // message box remains.
        ASSERT_EQ(fresh.prompter.shown.size(), 1u);
        EXPECT_EQ(fresh.prompter.shown.front().title, "Printer Link Error");
        EXPECT_FALSE(fresh.busy.busy());
        EXPECT_FALSE(fresh.window.jobs().printMessage().boxShown());
    }
}

} // namespace
} // namespace zel::slips
