// The sample buttons of the receipt tab on the main window, on link fakes.
#include "expected_stream.h"
#include "receipt_buttons_rig.h"
#include "receipts/market_buttons.h"
#include "receipts/receipt_buttons.h"
#include "shell/shell_rig.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

using testing::receiptButton;

struct ButtonRig : testing::ShellRig
{
    ButtonRig()
    {
        defs.bModelK360 = true;
        defs.sModelName = "K360";
        attached = attachReceiptButtons(window);
    }
    int attached = 0;
};

test::ExpectedStream buttonStream(const std::string &document)
{
    return test::parseExpectedStream("INCLUDE receipt-frame-start.txt\nINCLUDE " + document + "\n",
                                     {{"MODEL", "K360"}}, ZEL_EXPECTED_DIR, document);
}

TEST(ReceiptButtons, EachButtonSendsTheFrameAndItsDocument)
{
    const struct
    {
        const char *button;
        const char *document;
    } cases[] = {
        {"CmdRect", "products-sheet.txt"},
        {"CmdRectLogo", "feature-sample-thermal.txt"},
        {"CmdATM", "atm-receipt.txt"},
    };
    for (const auto &c : cases) {
        ButtonRig rig;
        EXPECT_EQ(rig.attached, 3);
        QPushButton *button = receiptButton(rig.window, c.button);
        ASSERT_NE(button, nullptr) << c.button;
        button->click();
        const test::StreamComparison result =
            test::compareWrites(buttonStream(c.document), rig.serial.writes);
        EXPECT_TRUE(result) << c.button << ": " << result.report;
        EXPECT_FALSE(rig.busy.busy()) << c.button;
        EXPECT_TRUE(rig.prompter.shown.empty()) << c.button;
    }
}

TEST(ReceiptButtons, TheUkEditionOnK310RunsTheUkSamplesInTheFrame)
{
    const struct
    {
        const char *button;
        const char *document;
    } cases[] = {
        {"CmdRectLogo", "uk-logo.txt"},
        {"CmdDblRect", "uk-postage-slip.txt"},
    };
    for (const auto &c : cases) {
        for (bool ukEdition : {true, false}) {
            ButtonRig rig;
            attachMarketButtons(rig.window);
            rig.defs.bModelK360 = false;
            rig.defs.bModelK310 = true;
            rig.defs.bUkEdition = ukEdition;
            receiptButton(rig.window, c.button)->click();
            const test::StreamComparison result =
                test::compareWrites(buttonStream(c.document), rig.serial.writes);
            EXPECT_EQ(bool(result), ukEdition) << c.button << ": " << result.report;
        }
    }
}

TEST(ReceiptButtons, DoNothingWhileAnotherJobRuns)
{
    ButtonRig rig;
    rig.window.PrtMsgStart();
    for (const char *name : {"CmdRect", "CmdRectLogo", "CmdATM"}) {
        QPushButton *button = receiptButton(rig.window, name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    EXPECT_TRUE(rig.serial.writes.empty());
    EXPECT_TRUE(rig.window.busy());
    rig.window.PrtMsgEnd();
}

TEST(ReceiptButtons, LinkFailureShowsOneMessageAndLeavesTheWindowReady)
{
    ButtonRig rig;
    int writes = 0;
    rig.serial.beforeTransmit = [&](const Bytes &) {
        if (++writes == 12)
            rig.serial.failTransmit = true;
    };
    rig.prompter.answers.push_back(MessageAnswer::Ok);
    receiptButton(rig.window, "CmdATM")->click();
    EXPECT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_FALSE(rig.window.busy());
    EXPECT_FALSE(rig.window.printMessage().boxShown());

    rig.serial.failTransmit = false;
    rig.serial.beforeTransmit = nullptr;
    rig.serial.writes.clear();
    receiptButton(rig.window, "CmdATM")->click();
    EXPECT_TRUE(test::compareWrites(buttonStream("atm-receipt.txt"), rig.serial.writes));
}

} // namespace
} // namespace zel
