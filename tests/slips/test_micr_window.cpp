/*
 * Exercises the MICR buttons attached to the main shell window. A click on a read button runs the
 * read against the scripted serial port inside a busy state and shows the line in a non-modal MICR
 * window, which later reads reuse. The fixture builds a ShellRig, attaches the buttons and keeps
 * the returned MicrButtons so tests can reach that window. Further tests cover the busy guard, the
 * hidden clamp-delay options and how a checked option reaches a later job.
 */
#include "expected_stream.h"
#include "rule_answers.h"
#include "shell/shell_rig.h"
#include "slip_test_support.h"
#include "slips/clamp_delay.h"
#include "slips/ui/cycle_buttons.h"
#include "slips/ui/micr_buttons.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace zel::slips {
namespace {

class MicrButtonsOnMain : public ::testing::Test
{
protected:
    // The clamp delay of 5 fills the CLAMP slot of the expected streams.
    MicrButtonsOnMain()
    {
        rig.defs.iClampDelay = 5;
        buttons = attachMicrButtons(rig.window);
    }

    // Buttons are looked up by object name and enabled before the click, since a disabled button
    // ignores click.
    void click(const char *name)
    {
        QAbstractButton *button = rig.window.findChild<QAbstractButton *>(name);
        ASSERT_NE(button, nullptr) << name;
        button->setEnabled(true);
        button->click();
    }

    void expectWrites(const char *file, const Bytes &line)
    {
        const auto expected = test::loadExpectedStream(std::string(ZEL_EXPECTED_DIR "/") + file,
                                                       {{"CLAMP", byte(5)}, {"LINE", line}});
        const auto result = test::compareWrites(expected, rig.serial.writes);
        EXPECT_TRUE(result) << result.report;
    }

    // Windows closed with deleteLater are destroyed only when their deferred-delete events run,
    // which this forces so a QPointer to them becomes null.
    static void deleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // program is declared before rig because rig is built with its address, and members are built
    // in declaration order.
    zel::testing::RecordingProgramControl program;
    zel::testing::ShellRig rig{&program};
    MicrButtons *buttons = nullptr;
};

TEST_F(MicrButtonsOnMain, AGoodReadShowsTheLineInTheMicrWindow)
{
    // ")12(34" maps to "t12u34"; the window shows the line without the CR that the printer stream
    // keeps.
    zel::testing::answerByRules(rig.serial, R"(on 1B 77 01 after 50ms send 00 ")12(34" CR)");
    click("cmdReadMICR");

    expectWrites("read-micr.txt", "t12u34" + hex("0D"));
    frmMICRForm *window = buttons->micrWindow().window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->windowTitle(), "MICR Read");
    EXPECT_EQ(window->MICRText()->text(), "t12u34");
    EXPECT_EQ(window->MICRreadCommand1()->text(), "OK");
    EXPECT_FALSE(rig.busy.busy()) << "the busy box closes after the read";

    // A second read while the window is open replaces the text in the same window.
    rig.serial.writes.clear();
    // The second read uses the other read button and must reuse the open window instead of opening
    // another.
    click("cdmReadMICR");
    EXPECT_EQ(buttons->micrWindow().window(), window);
    EXPECT_EQ(window->MICRText()->text(), "t12u34");

    // A QPointer turns null once the window is deleted, which shows that OK unloaded the window
    // rather than hiding it.
    QPointer<frmMICRForm> closing = window;
    window->MICRreadCommand1()->click();
    deleteClosedWindows();
    EXPECT_TRUE(closing.isNull()) << "OK unloads the window";
}

// CmdMICR reads with endorsement, so its writes follow the read-endorse stream.
TEST_F(MicrButtonsOnMain, ReadEndorsePrintsTheEndorsement)
{
    zel::testing::answerByRules(rig.serial, R"(on 1B 77 01 send 00 "5" CR)");
    click("CmdMICR");
    expectWrites("read-endorse.txt", "5" + hex("0D"));
    EXPECT_EQ(rig.defs.sMicrLine, "5" + hex("0D"));
    // Closing and deleting the window keeps it from outliving the test.
    buttons->micrWindow().window()->close();
    deleteClosedWindows();
}

// The bad-read box comes first, and the window still shows the line that arrived.
TEST_F(MicrButtonsOnMain, ABadReadShowsItsBoxAndTheLine)
{
    zel::testing::answerByRules(rig.serial, R"(on 1B 77 01 send 01 "8" CR)");
    rig.prompter.answers.push_back(MessageAnswer::Ok);
    click("cmdReadMICR");
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_EQ(rig.prompter.shown.front(),
              (Message{"Bad MICR read.", "MICR Error", MessageIcon::Exclamation, MessageButtons::Ok}));
    EXPECT_EQ(buttons->micrWindow().window()->MICRText()->text(), "8");
    buttons->micrWindow().window()->close();
    deleteClosedWindows();
}

// While another job holds the busy state, none of the three buttons sends, purges or opens a
// window.
TEST_F(MicrButtonsOnMain, NoButtonSendsWhileAJobRuns)
{
    BusyHold otherJob(rig.busy);
    for (const char *name : {"cdmReadMICR", "CmdMICR", "cmdReadMICR"})
        click(name);
    EXPECT_TRUE(rig.serial.writes.empty());
    EXPECT_EQ(rig.serial.callCount("PurgeInComm"), 0);
    EXPECT_EQ(buttons->micrWindow().window(), nullptr);
}

// The options' frame is hidden, yet each option still carries its caption and stores its value
// when clicked.
TEST_F(MicrButtonsOnMain, ClampDelayOptionsStoreTheirValue)
{
    QWidget *frame = rig.window.findChild<QWidget *>(clampDelayFrameName);
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->isVisibleTo(&rig.window)) << "the clamp-delay frame stays hidden";
    for (const ClampDelayOption &option : clampDelayOptions) {
        SCOPED_TRACE(option.objectName);
        EXPECT_EQ(rig.window.findChild<QAbstractButton *>(option.objectName)->text(), option.caption);
        // Zero before each click shows that the stored value came from that click.
        rig.defs.iClampDelay = 0;
        click(option.objectName);
        EXPECT_EQ(rig.defs.iClampDelay, static_cast<std::int16_t>(option.value));
    }
}

// Clicking "2.0 s" stores 20, so the values count tenths of a second. Each option is then checked
// through the accessibility toggle action and through setChecked, with the delay reset to 0 first,
// so the stored value must come from the check itself.
TEST_F(MicrButtonsOnMain, TheClampDelayIsTheCheckedOptionsHoweverItWasChecked)
{
    struct Way
    {
        const char *name;
        std::function<void(QAbstractButton &)> check;
    };
    const Way ways[] = {
        {"assistive technology",
         [](QAbstractButton &option) {
             QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&option);
             ASSERT_NE(accessible, nullptr);
             ASSERT_NE(accessible->actionInterface(), nullptr);
             accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
         }},
        {"the program", [](QAbstractButton &option) { option.setChecked(true); }},
    };
    // A click on "2.0 s", which the layout checks while the delay is 0.5 s.
    click("optTwo");
    EXPECT_EQ(rig.defs.iClampDelay, 20);
    for (const Way &way : ways) {
        // From the "2.0 s" the layout checks to each option in turn, and back.
        for (const ClampDelayOption &option : clampDelayOptions) {
            SCOPED_TRACE(std::string(way.name) + ", " + option.objectName);
            auto *control = rig.window.findChild<QAbstractButton *>(option.objectName);
            ASSERT_NE(control, nullptr);
            rig.defs.iClampDelay = 0;
            way.check(*control);
            EXPECT_TRUE(control->isChecked());
            EXPECT_EQ(rig.defs.iClampDelay, static_cast<std::int16_t>(option.value));
        }
    }

    // "1.0 s" checked without a click, then Frank Back of Check.
    ways[0].check(*rig.window.findChild<QAbstractButton *>("optOne"));
    attachCycleButtons(rig.window);
    rig.defs.sModelName = "L410";
    rig.defs.bModelL410 = true;
    zel::testing::answerByRules(rig.serial, "on 1B 76 send 00", &rig.clock);
    rig.serial.writes.clear();
    click("cmdCheckFrank");
    // Checking "1.0 s" through accessibility stored 10, and that value must appear as the CLAMP of
    // the frank job's stream.
    zel::testing::expectWrittenStream("frank-l410-answered.txt", rig.serial.writes, {{"CLAMP", byte(10)}});
}

// With a silent printer the read ends with that final write, opens no window, ends the busy state
// and keeps the old line.
TEST_F(MicrButtonsOnMain, SilenceClosesTheBusyBoxWithoutWindow)
{
    rig.defs.sMicrLine = "1" + hex("0D");
    click("cmdReadMICR");
    EXPECT_EQ(rig.serial.writes.back(), hex("1D 03 03"));
    EXPECT_EQ(buttons->micrWindow().window(), nullptr);
    EXPECT_FALSE(rig.busy.busy());
    EXPECT_EQ(rig.defs.sMicrLine, "1" + hex("0D"));
}

} // namespace
} // namespace zel::slips
