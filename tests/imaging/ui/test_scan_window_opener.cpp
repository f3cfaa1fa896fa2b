#include "bmp_builder.h"
#include "imaging/ui/scan_window_opener.h"
#include "shell/shell_rig.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <gtest/gtest.h>

namespace zel::imaging {
namespace {

class ScanWindowButton : public ::testing::Test
{
protected:
    ScanWindowButton()
    {
        opener = attachScanWindow(rig.window, ImageFolder(temporary.path()), temporary.path());
    }

    QPushButton *mainButton() { return rig.window.findChild<QPushButton *>("cmdScanDisplayImage"); }
    static void deleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    zel::test::TempFolder temporary;
    zel::testing::RecordingProgramControl program;
    zel::testing::ShellRig rig{&program};
    ScanWindowOpener *opener = nullptr;
};

TEST_F(ScanWindowButton, OpensOneWindowAndAnotherAfterExit)
{
    ASSERT_NE(opener, nullptr);
    ASSERT_NE(mainButton(), nullptr);
    mainButton()->setEnabled(true);
    mainButton()->click();
    QPointer<fServer> first = opener->window();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
    mainButton()->click();
    EXPECT_EQ(opener->window(), first.data()) << "the same window while it is open";

    first->findChild<QPushButton *>("CancelServer")->click();
    deleteClosedWindows();
    EXPECT_TRUE(first.isNull());
    mainButton()->click();
    EXPECT_NE(opener->window(), nullptr);
    opener->window()->close();
    deleteClosedWindows();
}

TEST_F(ScanWindowButton, ClearPrinterEnablesTheMainButton)
{
    mainButton()->setEnabled(true);
    mainButton()->click();
    mainButton()->setEnabled(false);
    opener->window()->findChild<QPushButton *>("btnClearJam")->click();
    EXPECT_TRUE(mainButton()->isEnabled());
    opener->window()->close();
    deleteClosedWindows();
}

TEST_F(ScanWindowButton, MainWindowUnloadClosesTheScanWindow)
{
    mainButton()->setEnabled(true);
    mainButton()->click();
    QPointer<fServer> window = opener->window();
    rig.window.close();
    deleteClosedWindows();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(program.endCalls, 1);
}

TEST_F(ScanWindowButton, PrintImageWaitsForTheMainWindowsJob)
{
    mainButton()->setEnabled(true);
    mainButton()->click();
    fServer *window = opener->window();
    window->setShownScan(ShownScan{1, 1, "temp 1.bmp"});
    zel::test::BmpBuilder side(24, 1, 8);
    zel::test::writeFile(temporary.path() / "temp 1.bmp", side.bytes());
    rig.busy.hold();
    window->findChild<QPushButton *>("cmdPrintScan")->click();
    EXPECT_TRUE(rig.tcp.writes.empty() && rig.serial.writes.empty());
    rig.busy.release();
    window->close();
    deleteClosedWindows();
}

} // namespace
} // namespace zel::imaging
