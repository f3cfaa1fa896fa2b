// The maintenance buttons and the downloads on the main window, against the
// link fakes in virtual time.
#include "bmp_builder.h"
#include "shell/logo_file.h"
#include "shell/main_tabs.h"
#include "shell/shell_rig.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace zel {
namespace {

using namespace std::chrono_literals;

// The shell rig with the K370 chosen and five erase waits, enough to cover the fake's answer at
// 2000 ms in the button test.
struct WindowRig : testing::ShellRig
{
    WindowRig()
    {
        defs.sModelName = "K370";
        defs.iEraseWaitCount = 5;
    }

    // The ASSERT returns only from this helper; a missing button is reported by name.
    void click(const char *name)
    {
        QPushButton *button = findButton(window, name);
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
};

// The visible "Downloading..." windows of the application.
int downloadWindowsShown()
{
    int shown = 0;
    // Counts only visible windows with that object name, so a hidden leftover does not count.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "frmWriteMsg" && widget->isVisible())
            ++shown;
    return shown;
}

// One box is shown per queued answer, so a successful erase adds no failure box, and the reset
// button asks nothing at all.
TEST(MaintenanceButtons, EachSendsItsCommandsWhenTheOperatorAgrees)
{
    struct Row
    {
        const char *button;
        std::vector<MessageAnswer> answers;
        std::vector<Bytes> writes;
    };
    const std::vector<Row> rows = {
        {"cmdResetFirmware", {}, {hex("1D FF")}},
        {"cmdErrorReboot", {MessageAnswer::Yes}, {hex("1D 03 02"), hex("1D FF")}},
        {"cmdErrorReboot", {MessageAnswer::No}, {}},
        {"cmdEraseFlash", {MessageAnswer::Yes}, {hex("1D 40 31"), hex("1D 22 31")}},
        {"cmdEraseFlash", {MessageAnswer::No}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.button);
        WindowRig rig;
        // Only the erase rows make use of this answer.
        rig.serial.answer(hex("1D 40 31"), hex("01"), 2000ms);
        rig.prompter.answers.assign(row.answers.begin(), row.answers.end());
        rig.click(row.button);
        EXPECT_EQ(rig.serial.writes, row.writes);
        EXPECT_EQ(rig.prompter.shown.size(), row.answers.size());
        // Every button must leave no job running.
        EXPECT_FALSE(rig.window.jobs().busy());
    }
}

TEST(MaintenanceButtons, DoNothingWhileAJobRuns)
{
    for (const char *button : {"cmdResetFirmware", "cmdErrorReboot", "cmdEraseFlash"}) {
        SCOPED_TRACE(button);
        WindowRig rig;
        // The hold keeps a job busy during the click, and each button then neither writes nor
        // asks.
        BusyHold job(rig.busy);
        rig.click(button);
        EXPECT_TRUE(rig.serial.writes.empty());
        EXPECT_TRUE(rig.prompter.shown.empty());
    }
}

// The window catches the link failure and reports it in a single box titled Printer Link Error,
// which the queued Ok answers.
TEST(MaintenanceButtons, ALinkFailureEndsInOneBox)
{
    WindowRig rig;
    rig.serial.failTransmit = true;
    rig.prompter.answers.push_back(MessageAnswer::Ok);
    rig.click("cmdResetFirmware");
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_EQ(rig.prompter.shown[0].title, "Printer Link Error");
    EXPECT_FALSE(rig.window.jobs().busy());
}

TEST(MainWindowDownloads, ShowTheDownloadingWindowNamingTheFileWhileTheySend)
{
    WindowRig rig;
    test::TempFolder folder;
    const std::string path = (folder / "signature_0.lgo").string();
    // A 450-byte logo file at the path the downloads are given.
    test::writeFile(path, Bytes(450, 'x'));
    rig.defs.sLogoFile = path;
    std::vector<std::string> namedAtWrite;
    // At each write, checks that the Downloading... window is up, names the file, and that a job
    // is busy.
    rig.serial.beforeTransmit = [&](const Bytes &) {
        FrmWriteMsg *shown = rig.window.logos().frmWriteMsg().window();
        namedAtWrite.push_back(shown && shown->isVisible() ? shown->lblFileName()->text().toStdString() : "");
        EXPECT_EQ(shown ? shown->windowTitle().toStdString() : "", "Downloading...");
        EXPECT_TRUE(rig.window.jobs().busy());
    };

    rig.window.logos().DownloadLogo(path, 13);
    rig.window.logos().openlogo();

    // Eight writes across the two downloads, each made while the window named the same path.
    EXPECT_EQ(rig.serial.writes.size(), 4u + 4u);
    EXPECT_EQ(namedAtWrite, std::vector<std::string>(8, path));
    // Afterwards the window is gone, none is left visible and the job has ended.
    EXPECT_EQ(rig.window.logos().frmWriteMsg().window(), nullptr);
    EXPECT_EQ(downloadWindowsShown(), 0);
    EXPECT_FALSE(rig.window.jobs().busy());
}

TEST(MainWindowDownloads, AMissingFileLeavesNoWindowBehind)
{
    WindowRig rig;
    test::TempFolder folder;
    rig.window.logos().setProgramFolder(folder.path().string());
    const std::string path = logoFilePath(rig.window.logos().programFolder(), "haldovane_14.lgo");
    rig.prompter.answers.push_back(MessageAnswer::Ok);
    rig.window.logos().DownloadLogo(path, 14);
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    // Compared exactly, spacing included.
    EXPECT_EQ(rig.prompter.shown[0].text, "File  " + path + "could not be found. ");
    EXPECT_EQ(downloadWindowsShown(), 0);
    EXPECT_FALSE(rig.window.jobs().busy());
}

} // namespace
} // namespace zel
