// The buttons of the two-colour and legacy colorization tabs on the main
// window, on link fakes; and end to end against the virtual printer.
#include "bmp_builder.h"
#include "expected_stream.h"
#include "receipts/receipt_models.h"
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
        // A fixed model, date and time let expected files fill DATE and TIME with known values.
        defs.bModelL410 = true;
        defs.sModelName = "L410";
        defs.sDate = "03-07-2026";
        defs.sTime = "23:59:58";
        std::filesystem::create_directory(programFolder / "Logo");
        window.logos().setProgramFolder(programFolder.path().string());
        // The count checked later matches the 11 printing buttons below plus the two download
        // buttons the later tests click.
        attached = attachTwoColourButtons(window, KVBMP_LIBRARY);
    }

    void click(const char *objectName)
    {
        // A failed ASSERT here returns only from this helper; the test goes on.
        auto *button = window.findChild<QPushButton *>(objectName);
        ASSERT_NE(button, nullptr) << objectName;
        button->click();
    }

    test::TempFolder programFolder;
    int attached = 0;
};

test::ExpectedStream expected(const std::string &file, const GlobalDefs &defs)
{
    // The expected stream is loaded with DATE and TIME replaced by the rig's values.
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
        EXPECT_EQ(rig.attached, 13);
        std::vector<bool> boxAtWrite;
        // Checked at every write, so a job that drops its busy state partway fails here.
        rig.serial.beforeTransmit = [&](const Bytes &) {
            EXPECT_TRUE(rig.window.jobs().busy()) << c.button;
            boxAtWrite.push_back(rig.window.jobs().printMessage().boxShown());
        };
        rig.click(c.button);
        const test::StreamComparison result =
            test::compareWrites(expected(c.file, rig.defs), rig.serial.writes);
        EXPECT_TRUE(result) << c.button << ": " << result.report;
        ASSERT_FALSE(boxAtWrite.empty()) << c.button;
        // Only the first write is compared, showing whether the box was up before anything went
        // out.
        EXPECT_EQ(boxAtWrite.front(), c.boxed) << c.button;
        EXPECT_FALSE(rig.window.jobs().busy()) << c.button;
        EXPECT_FALSE(rig.window.jobs().printMessage().boxShown()) << c.button;
        EXPECT_TRUE(rig.prompter.shown.empty()) << c.button;
    }
}

TEST(TwoColourButtons, DoNothingWhileAnotherJobRuns)
{
    ButtonRig rig;
    // The colorization file exists, so a refused download button is refused for the running job
    // and not for a missing file.
    test::writeFile(rig.programFolder / "Logo/chromlet.cpb", "data");
    // Marks a job as running before any click; every click below must then send nothing.
    rig.window.jobs().PrtMsgStart();
    for (const ButtonCase &c : printingButtons)
        rig.click(c.button);
    rig.click("cmdLegDownload");
    rig.click("cmdDownload2C");
    EXPECT_TRUE(rig.serial.writes.empty());
    EXPECT_TRUE(rig.prompter.shown.empty());
    EXPECT_TRUE(rig.window.jobs().printMessage().boxShown());
    // Ends the job the test started, so the rig is left idle.
    rig.window.jobs().PrtMsgEnd();
}

TEST(TwoColourButtons, ColorizationDownloadSendsTheFileFromTheLogoFolder)
{
    ButtonRig rig;
    test::writeFile(rig.programFolder / "Logo/chromlet.cpb", "colour" + marker + "more");
    rig.click("cmdLegDownload");
    // The marker splits the file into three writes, the middle one 31 zero bytes.
    EXPECT_EQ(rig.serial.writes, (std::vector<Bytes>{"colour", Bytes(31, '\0'), "more"}));
    EXPECT_EQ(rig.window.statusPanels().panelText(3), "Legacy Colorization");
    EXPECT_FALSE(rig.window.jobs().busy());
    EXPECT_TRUE(rig.prompter.shown.empty());
    // The download window is gone once the job ends.
    EXPECT_EQ(rig.window.logos().frmWriteMsg().window(), nullptr) << "the download window is unloaded";
}

TEST(TwoColourButtons, AColorizationFileThatCannotBeReadShowsTheLibraryBoxAndClaimsNothing)
{
    const struct
    {
        const char *what;
        const char *linkedTo; // what Logo/chromlet.cpb is, or nullptr for no file
        const char *boxTitle;
    } cases[] = {
        {"no file", nullptr, "BatchMode Open for Read"},
        // Opens as a regular file; reading its first bytes fails.
        {"a file that fails on read", "/proc/self/mem", "BatchMode Read"},
    };
    for (const auto &c : cases) {
        ButtonRig rig;
        // A known panel text shows whether a failed download overwrote it.
        rig.window.statusPanels().setPanelText(3, "before");
        if (c.linkedTo)
            std::filesystem::create_symlink(c.linkedTo, rig.programFolder / "Logo/chromlet.cpb");
        // Here the library box goes through the prompter, so it needs a scripted answer.
        rig.prompter.answers.push_back(MessageAnswer::Ok);
        rig.click("cmdLegDownload");
        EXPECT_TRUE(rig.serial.writes.empty()) << c.what;
        ASSERT_EQ(rig.prompter.shown.size(), 1u) << c.what;
        EXPECT_EQ(rig.prompter.shown[0].title, c.boxTitle) << c.what;
        EXPECT_EQ(rig.window.statusPanels().panelText(3), "before") << c.what;
        EXPECT_FALSE(rig.window.jobs().busy()) << c.what;
    }
}

TEST(TwoColourButtons, ALinkFailureEndsTheJobWithOneBox)
{
    ButtonRig rig;
    int writes = 0;
    // The fifth write fails; one box reports it, and the job must still end with the busy state
    // and the box cleared.
    rig.serial.beforeTransmit = [&](const Bytes &) { rig.serial.failTransmit = ++writes == 5; };
    rig.prompter.answers.push_back(MessageAnswer::Ok);
    rig.click("cmdVeskOrran");
    EXPECT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_FALSE(rig.window.jobs().busy());
    EXPECT_FALSE(rig.window.jobs().printMessage().boxShown());
}

// The files of the Logo folder for the logo download: each holds its name
// followed by " data".
const char *const logoFiles[] = {"haldovane_14.lgo",   "haldovanewm_13.lgo", "j4_grocery_1_Mod.lgo",
                                 "VO396Light.lgo",     "VeskOrranCoup.lgo",  "VeskOrranWatermark1.lgo",
                                 "Zel Logo Color.lgo", "margin3.lgo",        "bankingCoupfix.lgo",
                                 "signature_0.lgo",    "Zel Logo Mono65.bmp"};

struct LogoDownloadRig : ButtonRig
{
    explicit LogoDownloadRig(const testing::ModelCase &model)
    {
        defs.bModelL410 = false;
        // Turns on the given model's flag through its pointer to member, after clearing the L410
        // flag set by ButtonRig.
        defs.*model.flag = true;
        defs.sModelName = model.name;
        defs.iEraseWaitCount = 5;
        defs.bSignatureLogo = false;
        for (const char *name : logoFiles)
            test::writeFile(programFolder / "Logo" / name, std::string(name) + " data");
        // The printer's scripted reply to this command, with its delay applied on virtual time.
        serial.answer(hex("1D 40 31"), hex("01"), 3000ms);
    }
};

const testing::ModelCase &modelNamed(const std::string &name)
{
    for (const testing::ModelCase &model : testing::allModels)
        if (name == model.name)
            return model;
    // Throws for a name in no model case, so a mistyped case fails loudly.
    throw std::invalid_argument("no model " + name);
}

TEST(TwoColourLogoDownload, StoresEachModelsLogosAfterTheConfirmedErase)
{
    const struct
    {
        const char *model;
        const char *file;
    } cases[] = {
        {"K310", "two-colour-logos-k310.txt"},
        {"K330", "two-colour-logos-k330.txt"},
        {"L410", "two-colour-logos-l410.txt"},
    };
    for (const auto &c : cases) {
        LogoDownloadRig rig(modelNamed(c.model));
        // Confirms the erase warning, the one box these jobs show.
        rig.prompter.answers.push_back(MessageAnswer::Yes);
        rig.click("cmdDownload2C");
        const test::StreamComparison result = test::compareWrites(
            test::loadExpectedStream(std::string(ZEL_EXPECTED_DIR) + "/" + c.file), rig.serial.writes);
        EXPECT_TRUE(result) << c.model << ": " << result.report;
        ASSERT_EQ(rig.prompter.shown.size(), 1u) << c.model;
        EXPECT_EQ(rig.prompter.shown[0].title, "Warning!");
        EXPECT_EQ(rig.window.statusPanels().panelText(3), "Two Color Logos") << c.model;
        // A finished download sets the signature logo flag and the logo file to the Mono65 bitmap
        // in the Logo folder.
        EXPECT_TRUE(rig.defs.bSignatureLogo) << c.model;
        EXPECT_EQ(rig.defs.sLogoFile, (rig.programFolder / "Logo" / "Zel Logo Mono65.bmp").string())
            << c.model;
        EXPECT_FALSE(rig.window.jobs().busy()) << c.model;
    }
}

TEST(TwoColourLogoDownload, ADeclinedEraseSendsOnlyTheFirstCommand)
{
    LogoDownloadRig rig(modelNamed("L410"));
    rig.window.statusPanels().setPanelText(3, "before");
    rig.prompter.answers.push_back(MessageAnswer::No);
    rig.click("cmdDownload2C");
    // Declining the warning leaves only the command sent before it.
    EXPECT_EQ(rig.serial.writes, std::vector<Bytes>{hex("1D 22 31")});
    EXPECT_EQ(rig.window.statusPanels().panelText(3), "before");
    EXPECT_FALSE(rig.defs.bSignatureLogo);
    EXPECT_TRUE(rig.defs.sLogoFile.empty());
    EXPECT_FALSE(rig.window.jobs().busy());
}

TEST(TwoColourLogoDownload, AMissingLogoFileIsReportedAndTheJobGoesOn)
{
    LogoDownloadRig rig(modelNamed("K310"));
    std::filesystem::remove(rig.programFolder / "Logo" / "j4_grocery_1_Mod.lgo");
    // Yes confirms the erase and Ok dismisses the missing file's box.
    rig.prompter.answers = {MessageAnswer::Yes, MessageAnswer::Ok};
    rig.click("cmdDownload2C");
    const test::StreamComparison result = test::compareWrites(
        test::loadExpectedStream(std::string(ZEL_EXPECTED_DIR) + "/two-colour-logos-k310-missing.txt"),
        rig.serial.writes);
    EXPECT_TRUE(result) << result.report;
    ASSERT_EQ(rig.prompter.shown.size(), 2u);
    EXPECT_EQ(rig.prompter.shown[1].title, "Logo Error");
    EXPECT_NE(rig.prompter.shown[1].text.find("j4_grocery_1_Mod.lgo"), std::string::npos);
    // The job goes on after the error and still sets the status panel.
    EXPECT_EQ(rig.window.statusPanels().panelText(3), "Two Color Logos");
}

} // namespace
} // namespace zel
