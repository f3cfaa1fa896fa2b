// The buttons of the two-colour and legacy colorization tabs on the main
// window, on link fakes; and end to end against the virtual printer.
#include "bmp_builder.h"
#include "expected_stream.h"
#include "receipts/two_colour_buttons.h"
#include "shell/shell_rig.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace zel {
namespace {

using namespace std::chrono_literals;

const std::string marker = "Quelto<PaUsE-pAuSe-PaUsE>otleuQ";

struct ButtonRig : testing::ShellRig
{
    ButtonRig()
    {
        defs.bModelL410 = true;
        defs.sModelName = "L410";
        defs.sDate = "03-07-2026";
        defs.sTime = "23:59:58";
        std::filesystem::create_directory(programFolder / "Logo");
        attached = attachTwoColourButtons(window, {programFolder.path().string(), KVBMP_LIBRARY});
    }

    void click(const char *objectName)
    {
        auto *button = window.findChild<QPushButton *>(objectName);
        ASSERT_NE(button, nullptr) << objectName;
        button->click();
    }

    test::TempFolder programFolder;
    int attached = 0;
};

test::ExpectedStream expected(const std::string &file, const GlobalDefs &defs)
{
    return test::loadExpectedStream(std::string(ZEL_EXPECTED_DIR) + "/" + file,
                                    {{"DATE", defs.sDate}, {"TIME", defs.sTime}});
}

struct ButtonCase
{
    const char *button;
    const char *file;
    bool boxed; // shows the "Printing..." box while it runs
};

constexpr ButtonCase printingButtons[] = {
    {"cmdJ4Grocery2C", "j4-grocery.txt", false},    {"cmdVeskOrran", "vesk-orran.txt", true},
    {"cmdHaldovane", "haldovane.txt", true},        {"btnZelBank", "zel-bank.txt", true},
    {"cmdBakery2C", "bakery.txt", false},           {"cmdIceCreamReceipt2C", "ice-cream.txt", false},
    {"cmdPrintChromletLogo", "chromlet.txt", true}, {"cmdAllLegOff", "legacy-disable.txt", false},
    {"cmdGfxLegOn", "legacy-enable.txt", false},    {"btnDisLegacy", "legacy-logos-off.txt", true},
    {"cmdLegSample", "legacy-sample.txt", true},
};

TEST(TwoColourButtons, EachButtonSendsItsJobHoldingTheBusyState)
{
    for (const ButtonCase &c : printingButtons) {
        ButtonRig rig;
        EXPECT_EQ(rig.attached, 12);
        std::vector<bool> boxAtWrite;
        rig.serial.beforeTransmit = [&](const Bytes &) {
            EXPECT_TRUE(rig.window.busy()) << c.button;
            boxAtWrite.push_back(rig.window.printMessage().boxShown());
        };
        rig.click(c.button);
        const test::StreamComparison result =
            test::compareWrites(expected(c.file, rig.defs), rig.serial.writes);
        EXPECT_TRUE(result) << c.button << ": " << result.report;
        ASSERT_FALSE(boxAtWrite.empty()) << c.button;
        EXPECT_EQ(boxAtWrite.front(), c.boxed) << c.button;
        EXPECT_FALSE(rig.window.busy()) << c.button;
        EXPECT_FALSE(rig.window.printMessage().boxShown()) << c.button;
        EXPECT_TRUE(rig.prompter.shown.empty()) << c.button;
    }
}

TEST(TwoColourButtons, DoNothingWhileAnotherJobRuns)
{
    ButtonRig rig;
    test::writeFile(rig.programFolder / "Logo/chromlet.cpb", "data");
    rig.window.PrtMsgStart();
    for (const ButtonCase &c : printingButtons)
        rig.click(c.button);
    rig.click("cmdLegDownload");
    EXPECT_TRUE(rig.serial.writes.empty());
    EXPECT_TRUE(rig.window.printMessage().boxShown());
    rig.window.PrtMsgEnd();
}

TEST(TwoColourButtons, ColorizationDownloadSendsTheFileFromTheLogoFolder)
{
    ButtonRig rig;
    test::writeFile(rig.programFolder / "Logo/chromlet.cpb", "colour" + marker + "more");
    rig.click("cmdLegDownload");
    EXPECT_EQ(rig.serial.writes, (std::vector<Bytes>{"colour", Bytes(31, '\0'), "more"}));
    EXPECT_EQ(rig.window.panelText(3), "Legacy Colorization");
    EXPECT_FALSE(rig.window.busy());
    EXPECT_TRUE(rig.prompter.shown.empty());
}

TEST(TwoColourButtons, ColorizationDownloadWithoutTheFileShowsTheLibraryBoxAndClaimsNothing)
{
    ButtonRig rig;
    rig.window.setPanelText(3, "before");
    rig.prompter.answers.push_back(MessageAnswer::Ok);
    rig.click("cmdLegDownload");
    EXPECT_TRUE(rig.serial.writes.empty());
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_EQ(rig.prompter.shown[0].title, "BatchMode Open for Read");
    EXPECT_EQ(rig.window.panelText(3), "before");
    EXPECT_FALSE(rig.window.busy());
}

TEST(TwoColourButtons, ALinkFailureEndsTheJobWithOneBox)
{
    ButtonRig rig;
    int writes = 0;
    rig.serial.beforeTransmit = [&](const Bytes &) { rig.serial.failTransmit = ++writes == 5; };
    rig.prompter.answers.push_back(MessageAnswer::Ok);
    rig.click("cmdVeskOrran");
    EXPECT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_FALSE(rig.window.busy());
    EXPECT_FALSE(rig.window.printMessage().boxShown());
}

} // namespace
} // namespace zel
