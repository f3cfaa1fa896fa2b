// The paper type options and the account summary buttons on the main window,
// on the link fakes in virtual time.
#include "expected_stream.h"
#include "summary_rig.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

using namespace std::chrono_literals;
using testing::SummaryRig;

// The message the prompter must have recorded when a summary button refuses the selected paper;
// tests compare it whole, so its text, title, icon and buttons all have to match.
const Message formatWarningBox{
    "These formats do not work unless the printer has been configured for monochrome paper.",
    "Format Warning", MessageIcon::Information, MessageButtons::Ok};

// One row per paper type radio button: the object name to click, the single serial write its
// selection must produce, and the option selectedPaperType must report afterwards.
struct OptionCase
{
    const char *objectName;
    const char *write; // the one write of a selection
    PaperTypeOption option;
};

// rbPaperTypeGB and rbPaperTypeP expect identical writes, so only the option field tells those two
// selections apart.
const OptionCase optionCases[] = {
    {"rbPaperTypeRB", "1D 81 01 00 1D FF", PaperTypeOption::RedBlackQ750},
    {"rbPaperTypeBB", "1D 81 04 00 1D FF", PaperTypeOption::BlueBlackQ740},
    {"rbPaperTypeGB", "1D 81 05 00 1D FF", PaperTypeOption::GreenBlackQ740},
    {"rbPaperTypeP", "1D 81 05 00 1D FF", PaperTypeOption::RedBlackQ740},
    {"rbPaperTypeM", "1D 81 00 00 1D FF", PaperTypeOption::Monochrome},
};

// Selects the option; from Monochrome, Monochrome itself needs another first.
void select(SummaryRig &rig, const char *objectName)
{
    // An option that is already checked is left alone, so no second click reaches it; either way
    // the option ends up checked.
    if (rig.control(objectName)->isChecked())
        return;
    rig.control(objectName)->click();
}

// A fresh rig comes up with Monochrome checked and has written nothing, which the other tests rely
// on when they clear writes or pick a first option.
TEST(PaperType, RunStartsWithMonochromeAndSendsNothing)
{
    SummaryRig rig;
    EXPECT_TRUE(rig.control("rbPaperTypeM")->isChecked());
    EXPECT_EQ(rig.buttons->selectedPaperType(), PaperTypeOption::Monochrome);
    EXPECT_TRUE(rig.serial.writes.empty());
}

TEST(PaperType, EachSelectionSendsItsCommandAndTheResetThenWaitsForThePrinter)
{
    for (const OptionCase &c : optionCases) {
        SCOPED_TRACE(c.objectName);
        SummaryRig rig;
        // Monochrome is checked in a fresh rig, so its case first moves to RB; otherwise its own
        // click would change nothing and send nothing.
        if (rig.control(c.objectName)->isChecked())
            rig.control("rbPaperTypeRB")->click();
        // Writes are cleared after the preparatory click, so only the write of the click under
        // test is compared.
        rig.serial.writes.clear();
        // The clock is virtual, and the click returns only after the wait for the printer, so the
        // elapsed time measured across it is the length of that wait.
        const auto before = rig.clock.elapsed();
        rig.control(c.objectName)->click();
        EXPECT_EQ(rig.serial.writes, std::vector<Bytes>{hex(c.write)});
        // The wait must last between 1000 and 2000 ms, because the fake link reports the printer
        // ready unless a test clears cts.
        EXPECT_GE(rig.clock.elapsed() - before, 1000ms) << "the fixed pause of the wait";
        EXPECT_LT(rig.clock.elapsed() - before, 2000ms) << "a ready printer ends the wait";
        EXPECT_EQ(rig.buttons->selectedPaperType(), c.option);
        EXPECT_FALSE(rig.window.jobs().busy());
        EXPECT_TRUE(rig.prompter.shown.empty());
    }
}

TEST(PaperType, APrinterThatStaysUnreadyIsWaitedForAboutTwentyOneSeconds)
{
    SummaryRig rig;
    // With cts cleared, the fake reports the printer not ready for the whole wait, so the full
    // timeout runs: between 21000 and 22000 ms of virtual time.
    rig.serial.cts = false;
    const auto before = rig.clock.elapsed();
    rig.control("rbPaperTypeGB")->click();
    EXPECT_EQ(rig.serial.writes, std::vector<Bytes>{hex("1D 81 05 00 1D FF")});
    EXPECT_GE(rig.clock.elapsed() - before, 21000ms);
    EXPECT_LT(rig.clock.elapsed() - before, 22000ms);
    EXPECT_TRUE(rig.control("rbPaperTypeGB")->isChecked()) << "the selection stays";
    EXPECT_TRUE(rig.prompter.shown.empty()) << "the wait ends silently";
    EXPECT_FALSE(rig.window.jobs().busy());
}

TEST(PaperType, ClickingTheSelectedOptionAgainSendsNothing)
{
    SummaryRig rig;
    // Clicking Monochrome while it is checked does nothing, so BB is the first real selection and
    // the second BB click is the one under test.
    rig.control("rbPaperTypeM")->click();
    rig.control("rbPaperTypeBB")->click();
    rig.serial.writes.clear();
    rig.control("rbPaperTypeBB")->click();
    EXPECT_TRUE(rig.serial.writes.empty());
    EXPECT_EQ(rig.buttons->selectedPaperType(), PaperTypeOption::BlueBlackQ740);
}

// A selection while a job runs would put a printer reset into the middle of
// that job's document: the options are locked until it ends.
TEST(PaperType, OptionsAreLockedWhileAJobRuns)
{
    SummaryRig rig;
    // PrtMsgStart marks a job as running; the click on RB below goes to a disabled button, so
    // nothing is sent and Monochrome stays checked.
    rig.window.jobs().PrtMsgStart();
    for (const OptionCase &c : optionCases)
        EXPECT_FALSE(rig.control(c.objectName)->isEnabled()) << c.objectName;
    rig.control("rbPaperTypeRB")->click();
    EXPECT_TRUE(rig.serial.writes.empty());
    EXPECT_TRUE(rig.control("rbPaperTypeM")->isChecked());
    rig.window.jobs().PrtMsgEnd();
    for (const OptionCase &c : optionCases)
        EXPECT_TRUE(rig.control(c.objectName)->isEnabled()) << c.objectName;
}

TEST(PaperType, ASelectionHoldsTheBusyStateUntilThePrinterIsBack)
{
    SummaryRig rig;
    bool busyDuringWait = false;
    // The callback fires 500 ms into the virtual wait that the click below starts; it samples the
    // busy state and tries the wide summary, which must not add any writes.
    rig.clock.after(500ms, [&] {
        busyDuringWait = rig.window.jobs().busy();
        rig.control("CmdAcctWide")->click();
    });
    rig.control("rbPaperTypeGB")->click();
    EXPECT_TRUE(busyDuringWait);
    EXPECT_EQ(rig.serial.writes, std::vector<Bytes>{hex("1D 81 05 00 1D FF")}) << "no statement mixed in";
    EXPECT_FALSE(rig.window.jobs().busy());
}

// A printer model under test: the name for the trace, the GlobalDefs flag the rig turns on, and
// whether the model ignores the paper rules.
struct ModelCase
{
    const char *name;
    bool GlobalDefs::*flag;
    bool anyPaper; // prints both forms whatever is selected
};

// Only K340 and K360 print both forms whatever the paper; the other four models follow paperRules.
const ModelCase modelCases[] = {
    {"K350", &GlobalDefs::bModelK350, false}, {"K370", &GlobalDefs::bModelK370, false},
    {"K310", &GlobalDefs::bModelK310, false}, {"L410", &GlobalDefs::bModelL410, false},
    {"K340", &GlobalDefs::bModelK340, true},  {"K360", &GlobalDefs::bModelK360, true},
};

// What each button does with each selection on a model that takes two-colour paper.
struct PaperRule
{
    const char *objectName;
    bool normalPrints;
    bool widePrints;
};

// RB and BB refuse both forms, GB and P allow only the wide form, and Monochrome allows both.
const PaperRule paperRules[] = {
    {"rbPaperTypeRB", false, false}, {"rbPaperTypeBB", false, false}, {"rbPaperTypeGB", false, true},
    {"rbPaperTypeP", false, true},   {"rbPaperTypeM", true, true},
};

// writes is two frame start writes plus the body: 2 + 8 = 10 for the normal form and 2 + 65 = 67
// for the wide one; prints selects which PaperRule column applies.
struct FormButton
{
    const char *objectName;
    std::size_t writes; // frame start and body
    bool PaperRule::*prints;
};

const FormButton formButtons[] = {
    {"CmdAcctSum", 2 + 8, &PaperRule::normalPrints},
    {"CmdAcctWide", 2 + 65, &PaperRule::widePrints},
};

TEST(AccountSummaryButtons, PaperTypeDecidesWhetherEachFormPrints)
{
    const test::ExpectedStream frameStart =
        test::loadExpectedStream(ZEL_RECEIPT_EXPECTED_DIR "/receipt-frame-start.txt");
    for (const ModelCase &model : modelCases) {
        // One rig per model; selections carry on from rule to rule, and because the first rule is
        // RB, the first select moves away from Monochrome.
        SummaryRig rig(model.flag);
        for (const PaperRule &rule : paperRules) {
            select(rig, rule.objectName);
            for (const FormButton &button : formButtons) {
                SCOPED_TRACE(std::string(model.name) + ", " + rule.objectName + ", " + button.objectName);
                rig.serial.writes.clear();
                rig.prompter.shown.clear();
                // One Ok answer is queued, so a warning box can be dismissed; the prompter is
                // cleared before each click, so only that click's message is seen.
                rig.prompter.answers = {MessageAnswer::Ok};
                rig.control(button.objectName)->click();
                // rule.*button.prints picks the column for this button: for K350 with GB,
                // CmdAcctWide prints its 67 writes, while CmdAcctSum writes nothing and shows the
                // warning.
                if (model.anyPaper || rule.*button.prints) {
                    // This is an assert, so a short write list stops the case before the first two
                    // writes are sliced off.
                    ASSERT_EQ(rig.serial.writes.size(), button.writes);
                    const std::vector<Bytes> start(rig.serial.writes.begin(), rig.serial.writes.begin() + 2);
                    EXPECT_TRUE(test::compareWrites(frameStart, start));
                    EXPECT_TRUE(rig.prompter.shown.empty());
                } else {
                    EXPECT_TRUE(rig.serial.writes.empty());
                    EXPECT_EQ(rig.prompter.shown, std::vector<Message>{formatWarningBox});
                }
                EXPECT_FALSE(rig.window.jobs().busy());
            }
        }
    }
}

TEST(AccountSummaryButtons, DormantEditionsSkipThePaperCheck)
{
    struct
    {
        bool GlobalDefs::*edition;
        bool normalPrints;
        bool widePrints;
    } cases[] = {
        {&GlobalDefs::bModelExtra, true, true},
        {&GlobalDefs::bModelRQ110, true, false}, // the wide form still checks
    };
    for (const auto &c : cases) {
        SummaryRig rig;
        // The edition flag is set on top of the rig's default model; RB is chosen because it
        // refuses both forms on a two-colour model.
        rig.defs.*c.edition = true;
        select(rig, "rbPaperTypeRB");
        for (const auto &[button, prints] :
             {std::pair{"CmdAcctSum", c.normalPrints}, {"CmdAcctWide", c.widePrints}}) {
            SCOPED_TRACE(button);
            rig.serial.writes.clear();
            rig.prompter.shown.clear();
            rig.prompter.answers = {MessageAnswer::Ok};
            rig.control(button)->click();
            // Printing and warning exclude each other: a form that prints shows no message, and a
            // refused form writes nothing.
            EXPECT_EQ(rig.serial.writes.empty(), !prints);
            EXPECT_EQ(rig.prompter.shown.empty(), prints);
        }
    }
}

TEST(AccountSummaryButtons, ASelectionMadeUnderAnotherModelStillHolds)
{
    SummaryRig rig(&GlobalDefs::bModelK350);
    select(rig, "rbPaperTypeBB");
    // The model flags are swapped so only one model is set at a time; the BB selection made under
    // K350 is kept.
    rig.defs.bModelK350 = false;
    rig.defs.bModelK360 = true;
    rig.serial.writes.clear();
    rig.control("CmdAcctSum")->click();
    EXPECT_EQ(rig.serial.writes.size(), 10u) << "K360 ignores the paper type";

    rig.defs.bModelK360 = false;
    rig.defs.bModelK310 = true;
    rig.serial.writes.clear();
    rig.prompter.answers = {MessageAnswer::Ok};
    rig.control("CmdAcctWide")->click();
    EXPECT_TRUE(rig.serial.writes.empty());
    EXPECT_EQ(rig.prompter.shown, std::vector<Message>{formatWarningBox});
}

TEST(AccountSummaryButtons, DoNothingWhileAnotherJobRunsButStillWarn)
{
    SummaryRig rig;
    rig.window.jobs().PrtMsgStart();
    rig.control("CmdAcctSum")->click();
    rig.control("CmdAcctWide")->click();
    EXPECT_TRUE(rig.serial.writes.empty());
    EXPECT_TRUE(rig.prompter.shown.empty());
    rig.window.jobs().PrtMsgEnd();

    // RB is selected only after the job ends, because the options are disabled while a job runs.
    select(rig, "rbPaperTypeRB");
    rig.serial.writes.clear();
    rig.window.jobs().PrtMsgStart();
    rig.prompter.answers = {MessageAnswer::Ok};
    rig.control("CmdAcctSum")->click();
    EXPECT_EQ(rig.prompter.shown, std::vector<Message>{formatWarningBox}) << "the paper is checked first";
    EXPECT_TRUE(rig.serial.writes.empty());
    // The job started by PrtMsgStart still holds the busy state, since the refused button never
    // took it.
    EXPECT_TRUE(rig.window.jobs().busy());
    rig.window.jobs().PrtMsgEnd();
}

TEST(AccountSummaryButtons, BodyRunsInsideTheBusyBox)
{
    SummaryRig rig;
    std::vector<bool> boxShown;
    // The hook runs before each write reaches the fake link, so each entry records whether the
    // busy box was up for that write; the wide form makes 67 writes.
    rig.serial.beforeTransmit = [&](const Bytes &) {
        boxShown.push_back(rig.window.jobs().printMessage().boxShown());
    };
    rig.control("CmdAcctWide")->click();
    ASSERT_EQ(boxShown.size(), 67u);
    EXPECT_FALSE(boxShown[0]) << "ESC @ before the box";
    EXPECT_FALSE(boxShown[1]) << "station select before the box";
    for (std::size_t write = 2; write < boxShown.size(); ++write)
        EXPECT_TRUE(boxShown[write]) << "write " << write;
    EXPECT_FALSE(rig.window.jobs().printMessage().boxShown());
    EXPECT_FALSE(rig.window.jobs().busy());
}

TEST(AccountSummaryButtons, LinkFailureEndsTheJobWithOneMessage)
{
    SummaryRig rig;
    int writes = 0;
    rig.serial.beforeTransmit = [&](const Bytes &) {
        // From the 20th write on, the fake link is set to fail, which cuts the wide form off
        // partway through its body.
        if (++writes == 20)
            rig.serial.failTransmit = true;
    };
    rig.prompter.answers = {MessageAnswer::Ok};
    rig.control("CmdAcctWide")->click();
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_EQ(rig.prompter.shown[0].title, "Printer Link Error");
    EXPECT_FALSE(rig.window.jobs().busy());
    EXPECT_FALSE(rig.window.jobs().printMessage().boxShown());
    // The options are enabled again, showing that the failed job released its lock.
    EXPECT_TRUE(rig.control("rbPaperTypeRB")->isEnabled());
}

} // namespace
} // namespace zel
