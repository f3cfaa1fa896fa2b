// The slip-station buttons of the main window: what each click sends, the
// passbook line box, the cash-in window and the busy guard.
#include "expected_stream.h"
#include "rule_answers.h"
#include "shell/shell_rig.h"
#include "slips/ui/frm_cash_in.h"
#include "slips/ui/slip_and_micr_tab_buttons.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace zel::slips {
namespace {

class SlipButtonsOnMain : public ::testing::Test
{
protected:
    SlipButtonsOnMain()
    {
        rig.defs.iClampDelay = 5;
        rig.defs.bModelL410 = true;
        // The English US locale fixes how the cash-in ticket writes its date and time, as in
        // "3/7/26, 11:59:59 PM".
        attachSlipAndMicrTabButtons(rig.window, QLocale(QLocale::English, QLocale::UnitedStates));
        // Before every transmit, records whether a job held the busy state at that moment.
        rig.serial.beforeTransmit = [this](const Bytes &) {
            busyAtEachWrite.push_back(rig.window.jobs().busy());
        };
    }

    // Buttons are looked up by object name and enabled first, since a disabled button ignores
    // click.
    void click(const char *name)
    {
        QAbstractButton *button = rig.window.findChild<QAbstractButton *>(name);
        ASSERT_NE(button, nullptr) << name;
        button->setEnabled(true);
        button->click();
    }

    QLineEdit *lineBox() { return rig.window.findChild<QLineEdit *>("txtPBEntry"); }

    void expectWrites(const char *file, const sim::NotationVariables &values = {})
    {
        const auto expected = test::loadExpectedStream(std::string(ZEL_EXPECTED_DIR "/") + file, values);
        const auto result = test::compareWrites(expected, rig.serial.writes);
        EXPECT_TRUE(result) << file << ": " << result.report;
    }

    // Every write went out inside the job's busy state, which has ended.
    void expectOneWholeJob()
    {
        // At least one write must have happened, none of them outside a job, and no job may still
        // be running.
        EXPECT_FALSE(busyAtEachWrite.empty());
        EXPECT_EQ(std::count(busyAtEachWrite.begin(), busyAtEachWrite.end(), false), 0);
        EXPECT_FALSE(rig.window.jobs().busy());
    }

    // program comes before rig because rig is built with its address, and members are built in
    // declaration order.
    zel::testing::RecordingProgramControl program;
    zel::testing::ShellRig rig{&program};
    std::vector<bool> busyAtEachWrite;
};

TEST_F(SlipButtonsOnMain, SingleEntryPrintsOnTheBoxLineAndAdvancesIt)
{
    ASSERT_NE(lineBox(), nullptr);
    // The box starts at "6", the first passbook line.
    EXPECT_EQ(lineBox()->text(), "6");
    lineBox()->setText(" 7");
    click("btnPassBEntry");
    EXPECT_EQ(lineBox()->text(), " 8");
    const Bytes line7 = "10/06/04  DEP    $1022.32  $1895.00  cac\n";
    // The line-7 entry text goes out exactly once, and the release is the last write.
    EXPECT_EQ(std::count(rig.serial.writes.begin(), rig.serial.writes.end(), line7), 1);
    EXPECT_EQ(rig.serial.writes.back(), hex("1B 71"));
    expectOneWholeJob();

    // From line 14 the box goes on to 15 and wraps to 6.
    lineBox()->setText("14");
    std::vector<QString> boxes;
    for (int clickCount = 0; clickCount < 3; ++clickCount) {
        click("btnPassBEntry");
        boxes.push_back(lineBox()->text());
    }
    EXPECT_EQ(boxes, (std::vector<QString>{" 15", " 6", " 7"}));
}

TEST_F(SlipButtonsOnMain, PassbookPrintsThePageAndResetsTheLine)
{
    lineBox()->setText(" 9");
    click("btnPassBook");
    expectWrites("passbook-page.txt");
    // Printing the page resets the box to "6".
    EXPECT_EQ(lineBox()->text(), "6");
    expectOneWholeJob();
}

TEST_F(SlipButtonsOnMain, ALineNumberOutsideSixteenBitsGetsABoxAndSendsNothing)
{
    // 99999 does not fit in 16 bits, so the click shows the box checked below, sends nothing,
    // leaves the typed text and never enters the busy state.
    lineBox()->setText("99999");
    rig.prompter.answers.push_back(MessageAnswer::Ok);
    click("btnPassBEntry");
    EXPECT_TRUE(rig.serial.writes.empty());
    EXPECT_EQ(lineBox()->text(), "99999");
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_EQ(rig.prompter.shown.front(),
              (Message{"Enter the line number of the entry, from 6 to 15.", "Single Entry",
                       MessageIcon::Exclamation, MessageButtons::Ok}));
    EXPECT_FALSE(rig.window.jobs().busy());
}

TEST_F(SlipButtonsOnMain, BusinessSizePrintsTheEnvelopeOfTheModel)
{
    // Switching from the wide-form flag to a narrow-form flag gives the envelope two extra blanks
    // and a CR feed.
    rig.defs.bModelL410 = false;
    rig.defs.bModelK330 = true;
    click("btnEnvelope");
    expectWrites("envelope-narrow.txt", {{"MORE", "  "}, {"FEED", hex("0D")}});
    expectOneWholeJob();
}

TEST_F(SlipButtonsOnMain, DropValidationAndSlipSampleEndTheSlipAfterTheStatus)
{
    // Drop validation waits for a status answer, which this rule gives as 00; the date comes from
    // sDate.
    zel::testing::answerByRules(rig.serial, "on 1B 76 send 00");
    rig.defs.sDate = "03-01-2026";
    click("cmdDropVal");
    expectWrites("drop-validation-l410.txt", {{"CLAMP", hex("05")}, {"DATE", "03-01-2026"}});
    expectOneWholeJob();

    rig.serial.writes.clear();
    click("cmdSlip");
    // The store line shows the window's clock, 2026-03-07 23:59:59.
    expectWrites("slip-sample-dc4.txt",
                 {{"CLAMP", hex("05")}, {"NAME", "      Zel"}, {"DATE", "03-07-2026"}, {"TIME", "23:59:59"}});
    EXPECT_FALSE(rig.window.jobs().busy());
}

TEST_F(SlipButtonsOnMain, ReleaseClampSendsCanOnlyWhileNoJobRuns)
{
    click("cmdOpenForm");
    // When idle, the click sends the single byte 18 and nothing else.
    EXPECT_EQ(rig.serial.writes, std::vector<Bytes>{hex("18")});
    rig.serial.writes.clear();
    {
        // The hold lasts until the closing brace, so the second click happens while busy and must
        // send nothing.
        BusyHold otherJob(rig.busy);
        click("cmdOpenForm");
    }
    EXPECT_TRUE(rig.serial.writes.empty());
}

TEST_F(SlipButtonsOnMain, NoPrintButtonStartsWhileAJobRuns)
{
    // The box text "9" must not advance when the entry click is refused.
    lineBox()->setText("9");
    BusyHold otherJob(rig.busy);
    for (const char *name :
         {"btnEnvelope", "btnPassBook", "btnPassBEntry", "cmdDropVal", "cmdSlip", "cmdOpenForm"})
        click(name);
    EXPECT_TRUE(rig.serial.writes.empty());
    EXPECT_EQ(rig.serial.callCount("PurgeInComm"), 0);
    EXPECT_EQ(lineBox()->text(), "9");
}

TEST_F(SlipButtonsOnMain, CashInWindowPrintsTicketsUntilExit)
{
    QPointer<frmCashIn> seen;
    bool shown = false;
    bool modal = false;
    bool stayedOpen = false;
    // The cash-in window is modal, so the click below returns only once the window closes; a
    // zero-delay timer runs this code inside the window's event loop, and Exit ends that loop.
    QTimer::singleShot(0, [&] {
        seen = qobject_cast<frmCashIn *>(QApplication::activeModalWidget());
        // Without a modal cash-in window the lambda stops and shown stays false, which fails the
        // assertion after the click.
        if (!seen)
            return;
        shown = true;
        modal = seen->isModal();
        seen->txtTeller()->setText("7");
        seen->txtAccount()->setText("0023456789");
        // The pound sign typed into the amount goes out as the single byte A3, its Latin-1 code.
        seen->txtAmount()->setText(QString::fromUtf8("£100.00"));
        // Two prints give two tickets, and the third click under the busy hold must print nothing.
        seen->btnPrint()->click();
        seen->btnPrint()->click();
        {
            BusyHold otherJob(rig.busy);
            seen->btnPrint()->click(); // refused: a job runs
        }
        seen->findChild<QPushButton *>("btnClear")->click();
        seen->findChild<QPushButton *>("btnCancel")->click();
        stayedOpen = seen->isVisible() && seen->txtTeller()->text() == "7";
        seen->btnExit()->click();
    });
    click("cmdInfoPrint");

    ASSERT_TRUE(shown) << "no cash-in window";
    EXPECT_TRUE(modal);
    EXPECT_TRUE(stayedOpen) << "Clear and Cancel do nothing";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(seen.isNull()) << "Exit unloads the window";

    test::ExpectedStream two =
        test::loadExpectedStream(ZEL_EXPECTED_DIR "/cash-in-ticket.txt", {{"DATETIME", "3/7/26, 11:59:59 PM"},
                                                                          {"TELLER", "7"},
                                                                          {"ACCOUNT", "0023456789"},
                                                                          {"AMOUNT", hex("A3") + "100.00"}});
    // The single ticket's blocks are copied before appending, because inserting a vector's own
    // range into it while it may grow is undefined; the result expects two tickets in a row.
    const std::vector<test::ExpectedBlock> one = two.blocks;
    two.blocks.insert(two.blocks.end(), one.begin(), one.end());
    const auto result = test::compareWrites(two, rig.serial.writes);
    EXPECT_TRUE(result) << result.report;
    // Both tickets went out inside busy states, and no job is left running.
    expectOneWholeJob();
}

TEST(CashInWindow, ShowsItsControlsWithTheirCaptions)
{
    frmCashIn window;
    EXPECT_EQ(window.windowTitle(), "Cash-In Ticket");
    // The height is fixed at 195, while the width may grow when captions need more room than the
    // layout gives.
    EXPECT_EQ(window.height(), 195);
    EXPECT_GE(window.width(), 324) << "wider only where the labels' font is wider than the layout's";
    {
        // In a font whose captions fit the layout, the window has its layout's size.
        const QFont font = QApplication::font();
        // At 6 points every caption fits, so the window keeps its layout size; the old font is
        // restored so later tests keep theirs.
        QApplication::setFont(QFont(font.family(), 6));
        frmCashIn small;
        EXPECT_EQ(small.size(), QSize(324, 195));
        QApplication::setFont(font);
    }
    const std::pair<const char *, const char *> captions[] = {
        {"lblPleaseEnter", "Please Enter:"},
        {"lblTeller", "Teller Number:"},
        {"lblAccount", "Account Number: "},
        {"lblAmount", "Amount:"},
        {"btnClear", "Clear"},
        {"btnPrint", "Print"},
        {"btnCancel", "Cancel"},
        {"btnExit", "Exit"},
    };
    for (const auto &[name, caption] : captions) {
        SCOPED_TRACE(name);
        QWidget *control = window.findChild<QWidget *>(name);
        ASSERT_NE(control, nullptr);
        // Labels and buttons both expose their caption as the text property, so one lookup serves
        // both, and the account label's trailing blank must match too.
        EXPECT_EQ(control->property("text").toString(), caption);
    }
    // The three entry boxes start empty.
    for (QLineEdit *box : {window.txtTeller(), window.txtAccount(), window.txtAmount()})
        EXPECT_TRUE(box->text().isEmpty());
}

} // namespace
} // namespace zel::slips
