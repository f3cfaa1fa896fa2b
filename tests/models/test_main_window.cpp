/*
 * Checks the shell's main window against the fakes: stepping through printer models by clicking
 * the printer picture, which tabs, frames and buttons each model shows, how some buttons follow
 * the model only when their tab is selected, and the designed names, captions, placement and icon
 * of the controls. StartedRig is the window after startUp with Ethernet chosen, while the layout
 * tests use a bare ShellRig to see the controls as loaded. The rig's defs hold the current model
 * name and erase wait count, which clicks change and the tests read back. The models table fixes
 * the order in which the picture steps, and the cycle tests depend on it.
 */
#include "shell/global_defs.h"
#include "shell/main_tabs.h"
#include "shell/shell_rig.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

namespace {

using namespace zel::testing;
using zel::CommMode;

struct StartedRig : ShellRig
{
    StartedRig()
    {
        // Ethernet is picked in the chooser before startUp runs.
        chooser.pick(CommMode::Ethernet);
        window.startUp();
    }

    // Looks a control up by object name among all descendants; a missing one is recorded as a
    // failure naming it, and null comes back.
    template <typename Widget = QWidget> Widget *control(const char *name)
    {
        auto *widget = window.findChild<Widget *>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    void clickPrinterPicture() { QTest::mouseClick(control("imPrinter"), Qt::LeftButton); }

    // Going through tab 0 first makes the index really change, since setCurrentIndex to the
    // current index emits no change signal; selecting tab 2 twice therefore runs the tab's handler
    // both times.
    void selectTab(int tab)
    {
        window.tabs()->setCurrentIndex(0);
        window.tabs()->setCurrentIndex(tab);
        ASSERT_EQ(window.tabs()->currentIndex(), tab);
    }

    // Collects the indices, 0 to count-1, of tabs currently visible in the tab bar.
    std::set<int> visibleTabs()
    {
        std::set<int> tabs;
        for (int tab = 0; tab < window.tabs()->count(); ++tab)
            if (window.tabs()->isTabVisible(tab))
                tabs.insert(tab);
        return tabs;
    }

    // isHidden reads the control's own hidden flag, so a control on a tab that is not selected
    // still counts as shown.
    bool shown(const char *name) { return !control(name)->isHidden(); }
    bool enabled(const char *name) { return control(name)->isEnabled(); }
};

// Expected state per model: visible tab indices, whether Frame1 is shown, and whether the passbook
// and transaction buttons are enabled.
struct ModelRow
{
    const char *model;
    std::set<int> tabs;
    bool frame1;
    bool passbookAndCashIn;
};

// The models in the order the printer picture steps through them from the start.
const ModelRow models[] = {
    {"K360", {0, 2}, true, false},        {"K370", {0, 2, 4}, true, false},
    {"K340", {0, 2}, true, false},        {"K350", {0, 2, 4}, true, false},
    {"K310", {0, 1, 2, 4}, true, false},  {"L410", {0, 2, 4, 5}, true, true},
    {"K330", {0, 2, 4, 5}, false, false},
};

// Step 0 checks the start model without a click; each later step clicks once, so the table's order
// is the cycle's order.
TEST(ModelCycle, EachModelShowsItsCaptionPictureLabelTabsAndButtons)
{
    StartedRig rig;
    for (std::size_t step = 0; step < std::size(models); ++step) {
        const ModelRow &row = models[step];
        SCOPED_TRACE(row.model);
        if (step > 0)
            rig.clickPrinterPicture();
        EXPECT_EQ(rig.defs.sModelName, row.model);
        EXPECT_EQ(rig.window.windowTitle(), QString(row.model) + " Demo");
        EXPECT_EQ(rig.control<QLabel>("lblModel")->text(), row.model);
        // The expected picture is the resource named after the model; converting to its format
        // lets the label's pixmap compare pixel for pixel.
        const QImage expectedPicture(QString(":/printers/%1.png").arg(row.model));
        ASSERT_FALSE(expectedPicture.isNull());
        EXPECT_EQ(
            rig.control<QLabel>("imPrinter")->pixmap().toImage().convertToFormat(expectedPicture.format()),
            expectedPicture);
        EXPECT_EQ(rig.visibleTabs(), row.tabs);
        EXPECT_EQ(rig.shown("Frame1"), row.frame1);
        for (const char *button : {"btnPassBook", "btnPassBEntry", "cmdInfoPrint"})
            EXPECT_EQ(rig.enabled(button), row.passbookAndCashIn) << button;
    }
}

// Seven clicks, one per table row, wrap round to K360 and set its flag again.
TEST(ModelCycle, SevenClicksReturnToTheStartModelAndItsTabs)
{
    StartedRig rig;
    const std::set<int> startTabs = rig.visibleTabs();
    for (int click = 0; click < 7; ++click)
        rig.clickPrinterPicture();
    EXPECT_EQ(rig.defs.sModelName, "K360");
    EXPECT_TRUE(rig.defs.bModelK360);
    EXPECT_EQ(rig.window.windowTitle(), "K360 Demo");
    EXPECT_EQ(rig.visibleTabs(), startTabs);
    EXPECT_EQ(startTabs, (std::set<int>{0, 2}));
}

// A click sets the wait count back to 5, whatever it was.
TEST(ModelCycle, ClickResetsTheFlashEraseWaitCount)
{
    StartedRig rig;
    rig.defs.iEraseWaitCount = 1;
    rig.clickPrinterPicture();
    EXPECT_EQ(rig.defs.iEraseWaitCount, 5);
}

// The frame is hidden by hand first; five clicks reach L410, which shows it, and the next two
// clicks, to K330 and K360, leave it shown.
TEST(ModelCycle, ImageFrameStaysVisibleOnceTheL410StepShowedIt)
{
    StartedRig rig;
    rig.control("frmImage")->hide();
    for (int click = 0; click < 5; ++click)
        rig.clickPrinterPicture();
    ASSERT_EQ(rig.defs.sModelName, "L410");
    EXPECT_TRUE(rig.shown("frmImage"));
    rig.clickPrinterPicture();
    rig.clickPrinterPicture();
    EXPECT_TRUE(rig.shown("frmImage"));
    // A right edge below zero puts the frame left of its parent's area.
    EXPECT_LT(rig.control("frmImage")->geometry().right(), 0) << "it lies left of the visible area";
}

TEST(TabClick, AccountSummaryButtonsFollowTheModelWhenTheReceiptTabIsSelected)
{
    StartedRig rig;
    // Six clicks reach K330.
    for (int click = 0; click < 6; ++click)
        rig.clickPrinterPicture();
    ASSERT_EQ(rig.defs.sModelName, "K330");
    rig.selectTab(2);
    EXPECT_FALSE(rig.shown("CmdAcctSum"));
    EXPECT_FALSE(rig.shown("CmdAcctWide"));
    // The seventh click wraps to K360, but tab 2's buttons keep their K330 state until the tab is
    // selected again.
    rig.clickPrinterPicture();
    EXPECT_FALSE(rig.shown("CmdAcctSum")) << "buttons change when the tab is selected, not at the step";
    rig.selectTab(2);
    EXPECT_TRUE(rig.shown("CmdAcctSum"));
    EXPECT_TRUE(rig.shown("CmdAcctWide"));
}

// Each case selects one tab for one model and checks the model-dependent buttons of tab 4 or tab
// 1, or the heading of tab 5.
TEST(TabClick, TwoColorSlipAndHeadingFollowTheModelWhenTheirTabIsSelected)
{
    struct Case
    {
        const char *model;
        int tab;
        std::set<std::string> shownButtons; // of the tab's model-dependent buttons
        const char *heading;                // lbl76Or80 on tab 5
    };
    const std::vector<std::string> twoColor = {"cmdHaldovane",         "cmdJ4Grocery2C", "cmdBakery2C",
                                               "cmdIceCreamReceipt2C", "cmdVeskOrran",   "btnZelBank",
                                               "btnDisLegacy"};
    const std::vector<std::string> slip = {"CmdPrntCheck", "CmdFrankCheck", "CmdMICR",    "CmdSimpleFlip",
                                           "CmdFullCycle", "cmdColumn42",   "cmdColumn80"};
    const Case cases[] = {
        {"K370", 4, {"cmdHaldovane"}, nullptr},
        {"K350", 4, {"cmdHaldovane"}, nullptr},
        {"K310", 4, {"cmdJ4Grocery2C"}, nullptr},
        {"L410", 4, {"btnZelBank", "btnDisLegacy"}, nullptr},
        {"K330", 4, {"cmdVeskOrran"}, nullptr},
        {"K310",
         1,
         {"CmdPrntCheck", "CmdFrankCheck", "CmdMICR", "CmdSimpleFlip", "CmdFullCycle", "cmdColumn42",
          "cmdColumn80"},
         nullptr},
        {"L410", 5, {}, "L410 Slip/MICR Samples"},
        {"K330", 5, {}, "K330 Slip/MICR Samples"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.model) + " tab " + std::to_string(c.tab));
        StartedRig rig;
        // Clicks until the model comes up, so each case's model must be one in the cycle.
        while (rig.defs.sModelName != c.model)
            rig.clickPrinterPicture();
        // Cleared first so that a matching heading can only come from selecting the tab.
        rig.control<QLabel>("lbl76Or80")->setText("");
        rig.selectTab(c.tab);
        // Every button in the tab's list is checked: shown exactly when the case names it.
        if (c.tab == 4 || c.tab == 1) {
            for (const std::string &button : c.tab == 4 ? twoColor : slip)
                EXPECT_EQ(rig.shown(button.c_str()), c.shownButtons.count(button) == 1) << button;
        }
        if (c.heading) {
            EXPECT_EQ(rig.control<QLabel>("lbl76Or80")->text(), c.heading);
        }
        // These two stay hidden in every case.
        EXPECT_TRUE(rig.control("cmdPrintChromletLogo")->isHidden());
        EXPECT_TRUE(rig.control("cmdReadPrintEndorse")->isHidden());
    }
}

// Every named control of the window's design with its caption as designed.
struct DesignedControl
{
    const char *name;
    const char *caption;
    // True where the control starts hidden when the window is built.
    bool hiddenAtLoad = false;
};

// Captions are compared exactly, trailing spaces and & markers included, since a button's text
// keeps the & of its shortcut.
const DesignedControl designedControls[] = {
    {"cmdExit", "Exit"},
    {"cmdErrorReboot", "Clear Error Condition"},
    {"cmdEraseFlash", "Erase Flash"},
    {"CmdComm", "Comm Setup"},
    {"lblVersion", ""},
    {"CmdMICR", "Read / Endorse"},
    {"cdmReadMICR", "Read MICR"},
    {"CmdFrankCheck", "Frank Check (Back)"},
    {"CmdDepSlip", "Deposit Slip"},
    {"CmdPrntCheck", "Print Check (Face)"},
    {"cmdColumn42", "42 Column Slip"},
    {"cmdColumn80", "80 Column Slip"},
    {"CmdSimpleFlip", "Flip Only"},
    {"CmdFullCycle", "Read / Flip / Print"},
    {"cmdRemoteDiag", "Request Remote Diagnostics"},
    {"Frame1", "Self-Running Demos"},
    {"CmdStart1", "Start"},
    {"CmdStop1", "Stop"},
    {"Frame9", "SeniorMode"},
    {"CmdSMNormalReceipt", "Standard"},
    {"CmdSMDHDWReceipt", "Senior"},
    {"Frame3", "Receipt - Banking"},
    {"CmdATM", "ATM Receipt"},
    {"CmdAcctSum", "Account Summ."},
    {"CmdAcctWide", "Acct. Summ. Wide"},
    {"Frame2", "Receipt - Retail"},
    {"CmdRect", "Products"},
    {"CmdRectLogo", "Sample "},
    {"CmdDblRect", "Two Part Receipt"},
    {"CmdLong", "Clean Receipt"},
    {"frmLogoSize", "Receipt - Speedtest"},
    {"CmdSpeedTest", "Long Receipt"},
    {"cmdPrintReceipt", "&Print Receipt"},
    {"cmdPrepare", "&Download Travio Logos"},
    {"cmdBakery2C", "Bakery Receipt", true},
    {"cmdHaldovane", "Haldovane Cafe", true},
    {"cmdIceCreamReceipt2C", "Ice Cream Receipt", true},
    {"cmdJ4Grocery2C", "J4 Grocery Receipt", true},
    {"cmdResetFirmware", "Reset  Printer"},
    {"Frame8", "Paper Type"},
    {"rbPaperTypeRB", "Red/Black (Q-750RB)"},
    {"rbPaperTypeBB", "Blue/Black (Q-740BB)"},
    {"rbPaperTypeGB", "Green/Black (Q-740GB)"},
    {"rbPaperTypeP", "Red/Black (Q-740RB)"},
    {"rbPaperTypeM", "Monochrome"},
    {"cmdDownload2C", "Download Two-Color Logos"},
    {"cmdPrintChromletLogo", "Chromlet", true},
    {"cmdVeskOrran", "Vesk Orran"},
    {"btnZelBank", "Zel Bank", true},
    {"btnDisLegacy", "Disable Legacy Logos", true},
    {"lbl76Or80", "L410 Slip/MICR Samples"},
    {"Label2", "MICR"},
    {"btnEnvelope", "Business Size"},
    {"btnPassBook", "Passbook"},
    {"btnPassBEntry", "Single Entry"},
    {"txtPBEntry", "6"},
    {"lblEntry", "Add Entry on Line:            (6 - 15)"},
    {"cmdInfoPrint", "Process Transaction"},
    {"cmdScanDisplayImage", "Scan/display "},
    {"cmdOpenForm", "Release Clamp"},
    {"btnBankCheck", "Bank Check"},
    {"cmdCheckFrank", "Frank Back of Check "},
    {"cmdDropVal", "Drop Validation"},
    {"cmdSlip", "Slip Sample"},
    {"cmdReadMICR", "Read MICR"},
    {"cmdReadPrintEndorse", "Read MICR and Frank Personal Check (K330)", true},
    {"Frame10", "Clamp Delay", true},
    {"optOneTenth", "0.1 s"},
    {"optOneHalf", "0.5 s"},
    {"optOne", "1.0 s"},
    {"optTwo", "2.0 s"},
    {"cmdGfxLegOn", "Enable Legacy Colorization"},
    {"cmdAllLegOff", "Disable Legacy Colorization"},
    {"cmdLegDownload", "Download Legacy Colorization File"},
    {"cmdLegSample", "Print Sample Receipt"},
    {"frmImage", ""},
    {"btnTab2Image", "Capture Image"},
    {"btnTab2ResendImage", "Resend Image"},
    {"btmTab2WriteAndImage", "Write And Image", true},
};

// Reads the text each kind of control shows; any other kind gives "<no caption>", which no row
// uses, so such a control fails the caption check.
QString captionOf(const QWidget *widget)
{
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *frame = qobject_cast<const QGroupBox *>(widget))
        return frame->title();
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (auto *box = qobject_cast<const QLineEdit *>(widget))
        return box->text();
    return "<no caption>";
}

TEST(Layout, EveryDesignedControlIsFoundByNameWithItsCaption)
{
    // A bare ShellRig shows the window as loaded, before startUp.
    ShellRig rig;
    for (const DesignedControl &designed : designedControls) {
        auto *widget = rig.window.findChild<QWidget *>(designed.name);
        ASSERT_NE(widget, nullptr) << designed.name;
        EXPECT_EQ(captionOf(widget), designed.caption) << designed.name;
        EXPECT_EQ(widget->isHidden(), designed.hiddenAtLoad) << designed.name;
    }
    // The paper-type and clamp-delay groups start on Monochrome and 2.0 s.
    EXPECT_TRUE(rig.window.findChild<QRadioButton *>("rbPaperTypeM")->isChecked());
    EXPECT_TRUE(rig.window.findChild<QRadioButton *>("optTwo")->isChecked());
    EXPECT_FALSE(rig.window.findChild<QRadioButton *>("rbPaperTypeRB")->isChecked());

    // Tab captions keep their padding spaces.
    const char *tabCaptions[] = {"  Setup  ",       "Slip/MICR Functions", "Receipt / Self Running ",
                                 "Travio Special!", "Two-Color Receipts",  "Slip And Micr Functions",
                                 "Emblix"};
    ASSERT_EQ(rig.window.tabs()->count(), 7);
    for (int tab = 0; tab < 7; ++tab)
        EXPECT_EQ(rig.window.tabs()->tabText(tab), tabCaptions[tab]);
}

TEST(Layout, ControlsSitOnTheirTabsAndFrames)
{
    ShellRig rig;
    struct Placement
    {
        const char *name;
        const char *holder; // a tab page "tabN" or a frame
    };
    const Placement placements[] = {
        {"imPrinter", "tab0"},        {"lblModel", "tab0"},           {"cmdRemoteDiag", "tab1"},
        {"CmdStart1", "Frame1"},      {"CmdSMDHDWReceipt", "Frame9"}, {"Frame9", "Frame1"},
        {"CmdAcctWide", "Frame3"},    {"CmdLong", "Frame2"},          {"CmdSpeedTest", "frmLogoSize"},
        {"cmdPrepare", "tab3"},       {"rbPaperTypeM", "Frame8"},     {"cmdVeskOrran", "tab4"},
        {"txtPBEntry", "tab5"},       {"optTwo", "Frame10"},          {"cmdLegSample", "tab6"},
        {"btnTab2Image", "frmImage"},
    };
    for (const Placement &placement : placements) {
        auto *holder = rig.window.findChild<QWidget *>(placement.holder);
        ASSERT_NE(holder, nullptr) << placement.holder;
        // findChild searches all descendants, so a control inside a nested frame on the page still
        // counts.
        EXPECT_NE(holder->findChild<QWidget *>(placement.name), nullptr)
            << placement.name << " in " << placement.holder;
    }
    // tabPage gives the page widget of each tab, and frmImage must lie under none of them.
    for (int tab = 0; tab < 7; ++tab)
        EXPECT_EQ(zel::tabPage(rig.window.tabs(), tab)->findChild<QWidget *>("frmImage"), nullptr)
            << "the image frame belongs to no tab";
}

TEST(Layout, TheWindowCarriesTheProgramsIcon)
{
    ShellRig rig;
    const QIcon icon = rig.window.windowIcon();
    ASSERT_FALSE(icon.isNull());
    // The icon is drawn at 48 by 48; two differing pixels show it is not one flat colour.
    const QImage picture = icon.pixmap(48, 48).toImage();
    EXPECT_EQ(picture.size(), QSize(48, 48));
    EXPECT_NE(picture.pixelColor(24, 32), picture.pixelColor(0, 0)) << "a picture, not a plain square";
}

// With ZEL_SCREENSHOT_DIR set, saves tab 0 for the start model and for the
// L410 as PNG files there, for a look by eye.
TEST(Layout, ScreenshotsOfTheSetupTab)
{
    const QByteArray folder = qgetenv("ZEL_SCREENSHOT_DIR");
    // Without the folder the test is skipped rather than failed.
    if (folder.isEmpty())
        GTEST_SKIP() << "ZEL_SCREENSHOT_DIR not set";
    StartedRig rig;
    rig.window.show();
    EXPECT_TRUE(rig.window.grab().save(folder + "/tab0-K360.png"));
    while (rig.defs.sModelName != "L410")
        rig.clickPrinterPicture();
    EXPECT_TRUE(rig.window.grab().save(folder + "/tab0-L410.png"));
    // Then the L410 on tab 5, whose heading names that model.
    rig.selectTab(5);
    EXPECT_TRUE(rig.window.grab().save(folder + "/tab5-L410.png"));
}

} // namespace
