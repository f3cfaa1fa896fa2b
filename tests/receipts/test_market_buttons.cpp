// The supermarket receipt buttons of the receipt tab on the main window, on
// link fakes in virtual time.
#include "expected_stream.h"
#include "receipt_buttons_rig.h"
#include "receipts/market_buttons.h"
#include "shell/shell_rig.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

using testing::receiptButton;

// The rig's clock reads 03-07-2026 23:59:59.
struct MarketRig : testing::ShellRig
{
    // Sets a short date and a time that differ from the rig clock (23:59:59). The expected streams
    // can then tell which receipts take the clock and which print the stored sTime.
    MarketRig()
    {
        defs.bModelK360 = true;
        defs.sModelName = "K360";
        // The signature logo is on, so the two-part receipt is expected to match
        // two-part-receipt.txt, the file used when the logo is set.
        defs.bSignatureLogo = true; // as start-up leaves it
        defs.sDateShort = "03/01/26";
        defs.sTime = "08:00:00";
        // Records how many buttons attachMarketButtons wired; every test rig expects 4.
        attached = attachMarketButtons(window);
    }
    int attached = 0;
};

struct ButtonCase
{
    const char *button;
    const char *stream; // expected stream, in the notation of tests/support
    const char *time;   // the time printed
};

// Each row is a button's objectName, its expected stream as notation text, and the TIME value
// substituted into that text.
const ButtonCase buttonCases[] = {
    // The two-part and long receipts take the clock's time.
    {"CmdDblRect", "INCLUDE receipt-frame-start.txt\nINCLUDE two-part-receipt.txt\n", "23:59:59"},
    {"CmdLong", "INCLUDE receipt-frame-start.txt\nINCLUDE clean-receipt-k360.txt\n", "23:59:59"},
    // No frame: neither ESC @ nor the station select before the Standard
    // receipt; both print the time taken last.
    {"CmdSMNormalReceipt", "INCLUDE supermarket-standard.txt\n", "08:00:00"},
    {"CmdSMDHDWReceipt", "INCLUDE supermarket-senior.txt\n", "08:00:00"},
};

// Builds the expected stream for one button from the case's notation text. INCLUDE lines resolve
// against ZEL_EXPECTED_DIR. UPC_DATE is month 03, day 07 and the last year digit 6, giving
// "03076", and UPC_TIME is the clock's 23:59:59 without colons.
test::ExpectedStream expectedFor(const ButtonCase &c)
{
    return test::parseExpectedStream(c.stream,
                                     {{"MODEL", "K360"},
                                      {"TITLE", "K360 Receipt"},
                                      {"DATE", "03-07-2026"},
                                      {"TIME", c.time},
                                      {"DATE_SHORT", "03/01/26"},
                                      {"UPC_DATE", "03076"},
                                      {"UPC_TIME", "235959"}},
                                     ZEL_EXPECTED_DIR, c.button);
}

TEST(MarketButtons, EachButtonSendsItsReceipt)
{
    // A fresh rig per button, so the serial writes and the job state start empty for each receipt.
    for (const ButtonCase &c : buttonCases) {
        MarketRig rig;
        EXPECT_EQ(rig.attached, 4);
        QPushButton *button = receiptButton(rig.window, c.button);
        ASSERT_NE(button, nullptr) << c.button;
        button->click();
        const test::StreamComparison result = test::compareWrites(expectedFor(c), rig.serial.writes);
        EXPECT_TRUE(result) << c.button << ": " << result.report;
        // Once the click returns, the job must have released the busy state, hidden the print
        // message box and raised no prompt.
        EXPECT_FALSE(rig.busy.busy()) << c.button;
        EXPECT_FALSE(rig.window.jobs().printMessage().boxShown()) << c.button;
        EXPECT_TRUE(rig.prompter.shown.empty()) << c.button;
    }
}

// Records, at each transmit, whether the message box is shown and whether a job is busy.
TEST(MarketButtons, OnlyTheFramedReceiptsShowTheBusyBoxAndEveryOneHoldsTheBusyState)
{
    const struct
    {
        const char *button;
        bool boxed; // from the body on, after ESC @ and the station select
    } cases[] = {
        {"CmdDblRect", true},
        {"CmdLong", true},
        {"CmdSMNormalReceipt", false},
        {"CmdSMDHDWReceipt", false},
    };
    for (const auto &c : cases) {
        MarketRig rig;
        std::vector<bool> boxAtWrite;
        std::vector<bool> busyAtWrite;
        // Runs before each write reaches the fake serial link, so the flags captured are the state
        // in force while that write is sent.
        rig.serial.beforeTransmit = [&](const Bytes &) {
            boxAtWrite.push_back(rig.window.jobs().printMessage().boxShown());
            busyAtWrite.push_back(rig.window.jobs().busy());
        };
        receiptButton(rig.window, c.button)->click();
        // At least three writes are needed so that, for framed receipts, there is a write after
        // the two framing writes to check.
        ASSERT_GT(boxAtWrite.size(), 2u) << c.button;
        std::vector<bool> expectedBox(boxAtWrite.size(), c.boxed);
        // Framed receipts send their first two writes before the box appears and every later write
        // with it shown. For example, five writes give false, false, true, true, true.
        if (c.boxed)
            expectedBox[0] = expectedBox[1] = false;
        EXPECT_EQ(boxAtWrite, expectedBox) << c.button;
        // Every write of every receipt, framed or not, must go out while the job is marked busy.
        EXPECT_EQ(busyAtWrite, std::vector<bool>(busyAtWrite.size(), true)) << c.button;
    }
}

TEST(MarketButtons, DoNothingWhileAnotherJobRuns)
{
    MarketRig rig;
    // Marks another job as running, so each click should be refused without sending anything.
    rig.window.jobs().PrtMsgStart();
    for (const ButtonCase &c : buttonCases)
        receiptButton(rig.window, c.button)->click();
    EXPECT_TRUE(rig.serial.writes.empty());
    EXPECT_TRUE(rig.window.jobs().busy());
    // Ends the held job so the rig is not left busy.
    rig.window.jobs().PrtMsgEnd();
}

// Checks that a link failure part way through a receipt is reported once and leaves nothing behind
// that would block the next job.
TEST(MarketButtons, LinkFailureMidJobShowsOneMessageAndTheNextClickPrints)
{
    for (const ButtonCase &c : buttonCases) {
        MarketRig rig;
        int writes = 0;
        rig.serial.beforeTransmit = [&](const Bytes &) {
            // The hook raises failTransmit while handling the 20th write, so transmits fail from
            // that point on.
            if (++writes == 20)
                rig.serial.failTransmit = true;
        };
        // Queues the Ok answer for the single failure message the job is expected to show.
        rig.prompter.answers.push_back(MessageAnswer::Ok);
        receiptButton(rig.window, c.button)->click();
        EXPECT_EQ(rig.prompter.shown.size(), 1u) << c.button;
        EXPECT_FALSE(rig.window.jobs().busy()) << c.button;
        EXPECT_FALSE(rig.window.jobs().printMessage().boxShown()) << c.button;

        // Restores a working link and empties the recorded writes, so the second click is checked
        // on its own against the full expected stream.
        rig.serial.failTransmit = false;
        rig.serial.beforeTransmit = nullptr;
        rig.serial.writes.clear();
        receiptButton(rig.window, c.button)->click();
        EXPECT_TRUE(test::compareWrites(expectedFor(c), rig.serial.writes)) << c.button;
    }
}

} // namespace
} // namespace zel
