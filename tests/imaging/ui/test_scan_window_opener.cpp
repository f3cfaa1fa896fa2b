/*
 * Tests how the scan window is opened from a main-window button and how it behaves when it is
 * closed while work is still running. The fixture and the tests attach a ScanWindowOpener to a
 * button, click that button, and reach the opened fServer through opener->window(). They hold the
 * window in a QPointer and flush posted DeferredDelete events, so a test can see when the window
 * is deleted. Fake transports record the bytes that would be sent and answer scan commands with
 * TIFF checks built in memory. Zero-interval timers poll the image folder to act at a chosen point
 * of a conversion, while a print or button is running, or during a scan.
 */
#include "bmp_builder.h"
#include "imaging/ui/scan_window_opener.h"
#include "scan_replies.h"
#include "shell/shell_rig.h"
#include "support/real_time_services.h"
#include "tiff_builder.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace zel::imaging {
namespace {

// Shell rig whose program control counts end calls, with a scan window opener attached to its main
// window over a temporary folder.
class ScanWindowButton : public ::testing::Test
{
protected:
    ScanWindowButton()
    {
        // The temporary path serves both as the image folder and as the last argument; the first
        // test checks that the opener returned is not null.
        opener = attachScanWindow(rig.window, ImageFolder(temporary.path()), temporary.path());
    }

    QPushButton *mainButton() { return rig.window.findChild<QPushButton *>("cmdScanDisplayImage"); }
    // Closed scan windows are deleted through posted events, so flushing DeferredDelete here is
    // what lets a QPointer to them become null inside a test.
    static void deleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    zel::test::TempFolder temporary;
    // Declared before rig because rig takes its address; members are built in declaration order.
    zel::testing::RecordingProgramControl program;
    zel::testing::ShellRig rig{&program};
    ScanWindowOpener *opener = nullptr;
};

TEST_F(ScanWindowButton, OpensOneWindowAndAnotherAfterExit)
{
    ASSERT_NE(opener, nullptr);
    ASSERT_NE(mainButton(), nullptr);
    // Enabled explicitly so the click is not ignored, whatever state the rig left the button in.
    mainButton()->setEnabled(true);
    mainButton()->click();
    // The QPointer becomes null once the window is deleted, which the later checks rely on.
    QPointer<fServer> first = opener->window();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
    // A second click while the window is open must return the same window rather than a new one.
    mainButton()->click();
    EXPECT_EQ(opener->window(), first.data()) << "the same window while it is open";

    // Cancelling and flushing deletes the first window; the next click must then build a fresh
    // one.
    first->findChild<QPushButton *>("CancelServer")->click();
    deleteClosedWindows();
    EXPECT_TRUE(first.isNull());
    mainButton()->click();
    EXPECT_NE(opener->window(), nullptr);
    // Closed and flushed so no scan window outlives the fixture.
    opener->window()->close();
    deleteClosedWindows();
}

TEST_F(ScanWindowButton, ClearPrinterEnablesTheMainButton)
{
    mainButton()->setEnabled(true);
    mainButton()->click();
    // Disabled after opening so that re-enabling by the jam-clearing button is observable.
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
    // Closing the main window must also delete the scan window and call the program's end exactly
    // once.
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
    // A bitmap is written under the shown file name so the print has an image to read.
    zel::test::writeFile(temporary.path() / "temp 1.bmp", side.bytes());
    // While the main window's job is held, clicking print must return without anything written on
    // TCP or serial.
    rig.busy.hold();
    window->findChild<QPushButton *>("cmdPrintScan")->click();
    EXPECT_TRUE(rig.tcp.writes.empty() && rig.serial.writes.empty());
    rig.busy.release();
    window->close();
    deleteClosedWindows();
}

// A check of `sides` sides of 48 x 8 pixels, side n all of grey greys[n - 1].
Bytes uniformCheck(std::vector<char> greys)
{
    // Each page holds 48 * 8 = 384 bytes of one grey; {20, 60} gives a two-page TIFF whose first
    // page is all 20 and second all 60.
    testing::TiffBuilder builder;
    for (char grey : greys)
        builder.page({48, 8, std::string(48 * 8, grey), {}, {}});
    return builder.build();
}

TEST(ScanWindowClosedWhileConverting, ComesBackAndShowsAndPrintsOnlyTheNextCheck)
{
    zel::testing::RealTimeServices services;
    CommMode mode = CommMode::Usb;
    ConnectionSettings settings;
    zel::testing::FakeTransport serial, tcp, usb;
    usb.readRule = zel::testing::FakeTransport::ReadRule::ExactOrNothing;
    PrinterLink link{mode, settings, services.services(), LinkTransports{serial, tcp, usb}};
    zel::test::TempFolder temporary;
    const ImageFolder images(temporary.path() / "data");
    QPushButton mainButton;
    ScanWindowOpener opener(mainButton, [&] {
        FServerContext context{link, services.prompter, images, temporary.path() / "program"};
        // A short pause keeps the test fast; each window opened gets a context from this factory.
        context.timings.pauseMs = 1;
        return context;
    });

    // The last customer's check has eight light sides; the next one a dark
    // face and a mid-grey back.
    std::vector<Bytes> checks{uniformCheck(std::vector<char>(8, char(230))),
                              uniformCheck({char(20), char(60)})};
    // Each scan command sent pushes the front check as the reply and drops it, so checks.size()
    // counts scans not yet started: 2, then 1, then 0.
    usb.beforeTransmit = [&](const Bytes &data) {
        if (data == hex("1D B8 01 01 01") && !checks.empty()) {
            usb.receive(testing::usbReplyAndImage(checks.front()));
            checks.erase(checks.begin());
        }
    };
    auto scanButton = [&] { return opener.window()->findChild<QPushButton *>("btnScanAndDisplay"); };
    auto shownGrey = [&] {
        // Grey of the top-left pixel of the label showing the current side.
        return qGray(opener.window()->findChild<QLabel *>("Image1")->pixmap().toImage().pixel(0, 0));
    };

    mainButton.click();
    QPointer<fServer> first = opener.window();
    // In the middle of the conversion: the window is closed, "Scan/display "
    // pressed again and Scan && Display clicked at once.
    bool reopened = false;
    // With interval 0 the timer fires on each event-loop pass, including those run while the scan
    // click below is still being handled.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Side image 2 existing marks the middle of converting the eight-side first check; that is
        // when the window is closed, reopened and asked to scan again.
        if (!reopened && std::filesystem::exists(images.sideImageFile(2))) {
            reopened = true;
            first->close();
            mainButton.click();
            scanButton()->click();
        }
    });
    ticker.start(0);
    scanButton()->click();
    ticker.stop();
    ASSERT_TRUE(reopened);
    // Reopening during the running scan brings back the same window, not a second one.
    EXPECT_EQ(opener.window(), first.data()) << "the window closed during its scan is shown again";
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(checks.size(), 1u) << "no scan started while the first was running";
    // None of the interrupted check's side images remain.
    for (int side = 1; side <= 8; ++side)
        EXPECT_FALSE(std::filesystem::exists(images.sideImageFile(side))) << side;

    ASSERT_TRUE(scanButton()->isEnabled());
    // This scan takes the second, two-side check: side 2 exists and sides 3 to 8 do not.
    scanButton()->click();
    EXPECT_TRUE(checks.empty());
    EXPECT_TRUE(std::filesystem::exists(images.sideImageFile(2)));
    for (int side = 3; side <= 8; ++side)
        EXPECT_FALSE(std::filesystem::exists(images.sideImageFile(side))) << side;
    // The face is shown first at grey 20, the back at 60; the second ShowNextSide brings the view
    // back to the face for the print below.
    EXPECT_EQ(shownGrey(), 20);
    first->ShowNextSide();
    EXPECT_EQ(shownGrey(), 60);
    first->ShowNextSide();

    // The face prints: every pixel of it is dark, so every dot of its two bands is set.
    usb.writes.clear();
    first->findChild<QPushButton *>("cmdPrintScan")->click();
    const Bytes band = hex("1B 2A 21 08 00") + Bytes(24, char(0xFF)) + hex("0C");
    // Expected output is a start sequence, two identical bands of 24 0xFF bytes each, and an end
    // sequence.
    EXPECT_EQ(usb.written(), hex("1B 40 1B 63 30 02") + band + band + hex("1D 56 42 40 0C"));
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(ScanWindowClosedWhilePrinting, EndsTheDocumentAndGoesAfterIt)
{
    zel::testing::RealTimeUsbLink rig;
    zel::testing::FakeTransport &usb = rig.usb;
    zel::test::TempFolder temporary;
    const ImageFolder images(temporary.path() / "data");
    QPushButton mainButton;
    ScanWindowOpener opener(mainButton, [&] {
        return FServerContext{rig.link, rig.services.prompter, images, temporary.path() / "program"};
    });
    mainButton.click();
    QPointer<fServer> window = opener.window();
    StatusLines status;
    // Ten bands: thirteen strings.
    window->showScan(shownAfter(convertScan(
        testing::TiffBuilder().page({240, 8, std::string(240 * 8, '\0'), {}, {}}).build(), images, status)));
    ASSERT_EQ(window->shownScan().sImageFile, "temp 1.bmp");

    // The window is closed once the first string has gone.
    usb.beforeTransmit = [&](const Bytes &) {
        // Writes are empty only before the first string, so the close is queued once and runs when
        // the print lets events through.
        if (usb.writes.empty())
            QMetaObject::invokeMethod(
                window, [&] { window->close(); }, Qt::QueuedConnection);
    };
    window->findChild<QPushButton *>("cmdPrintScan")->click();
    // After the click returns, the window is hidden but not yet deleted; deletion waits for the
    // flush below.
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(window->isVisible());
    // Closing mid-print does not cut the document short: all thirteen strings go, ending with the
    // final sequence.
    EXPECT_EQ(usb.writes.size(), 13u);
    EXPECT_EQ(usb.writes.back(), hex("1D 56 42 40 0C"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

// The scan window's buttons that send wait, letting events run, while a
// stopped scan's reply may still come; a close meanwhile lets the button end
// its work before the window goes.
TEST(ScanWindowClosedWhileAButtonWaits, SendsAndGoesAfterIt)
{
    // A button's object name and the exact bytes it must send.
    struct Case
    {
        const char *button;
        Bytes sent;
    };
    for (const Case &c : {Case{"cmdReset", hex("1D FF")}, Case{"cmdEject", hex("1D BA 01")},
                          Case{"btnIHeight", hex("1F 06 95 40 02 1D FF")}}) {
        SCOPED_TRACE(c.button);
        zel::testing::RealTimeUsbLink rig;
        zel::test::TempFolder temporary;
        QPushButton mainButton;
        ScanWindowOpener opener(mainButton, [&] {
            return FServerContext{rig.link, rig.services.prompter, ImageFolder(temporary.path() / "data"),
                                  temporary.path() / "program"};
        });
        mainButton.click();
        QPointer<fServer> window = opener.window();
        // The link waits on a late reply, keeping the click running while the 50 ms timer closes
        // the window.
        rig.link.dropLateReply(14, 300, 30000, [](const Bytes &) { return RestAfterReply{}; });
        QTimer::singleShot(50, window, [&] { window->close(); });
        window->findChild<QPushButton *>(c.button)->click();
        ASSERT_FALSE(window.isNull());
        EXPECT_FALSE(window->isVisible());
        // Each button still sends exactly its bytes despite the close.
        EXPECT_EQ(rig.usb.written(), c.sent);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
    }
}

// Ends nothing, but notes what the image folder holds when the program would
// end: the end never returns to the scan, so whatever is there stays.
class FolderAtProgramEnd final : public ProgramControl
{
public:
    explicit FolderAtProgramEnd(std::filesystem::path folder) : folder_(std::move(folder)) {}
    void endNow() override
    {
        ++endCalls;
        // Records the names of the folder's top-level entries at the moment the program would end.
        for (const auto &entry : std::filesystem::directory_iterator(folder_))
            left.push_back(entry.path().filename().string());
    }

    int endCalls = 0;
    std::vector<std::string> left;

private:
    std::filesystem::path folder_;
};

TEST(ProgramEndDuringAScan, LeavesNoPartFileAndNoSideImage)
{
    // Three sides of 2048 x 600: a scan file of four bands, each side of two.
    testing::TiffBuilder builder;
    for (unsigned seed = 0; seed < 3; ++seed)
        builder.page({2048, 600, testing::patternPixels(2048, 600, seed), {}, {}});
    const Bytes check = builder.build();
    struct Case
    {
        const char *end; // the main window's Exit button, or its close box
        const char *whileWriting;
    };
    // Each case ends the program as soon as the named part file appears, catching the TIFF write
    // or a given side's bitmap write in progress.
    const Case cases[] = {
        {"cmdExit", "temp.TIF.part"},   {"cmdExit", "temp 1.bmp.part"},   {"cmdExit", "temp 3.bmp.part"},
        {"close box", "temp.TIF.part"}, {"close box", "temp 2.bmp.part"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.end) + " while writing " + c.whileWriting);
        zel::test::TempFolder temporary;
        const ImageFolder images(temporary.path() / "data");
        ASSERT_FALSE(images.prepare());
        FolderAtProgramEnd program(images.path());
        zel::testing::RealTimeShellRig rig(&program);
        rig.defs.iCommMode = CommMode::Usb;
        rig.usb.readRule = zel::testing::FakeTransport::ReadRule::ExactOrNothing;
        // Every scan command sent is answered with the three-side check.
        rig.usb.answer(hex("1D B8 01 01 01"), testing::usbReplyAndImage(check));
        ScanWindowOpener *opener = attachScanWindow(rig.window, images, temporary.path());
        auto *mainButton = rig.window.findChild<QPushButton *>("cmdScanDisplayImage");
        ASSERT_NE(mainButton, nullptr);
        mainButton->setEnabled(true);
        mainButton->click();
        QPointer<fServer> window = opener->window();
        ASSERT_FALSE(window.isNull());

        bool ended = false;
        QTimer ticker;
        // The first time the case's part file exists, the program is ended once, by Exit or by
        // closing the main window.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (ended || !std::filesystem::exists(images.path() / c.whileWriting))
                return;
            ended = true;
            if (std::string(c.end) == "cmdExit")
                rig.window.findChild<QPushButton *>("cmdExit")->click();
            else
                rig.window.close();
        });
        ticker.start(0);
        window->findChild<QPushButton *>("btnScanAndDisplay")->click();
        ticker.stop();
        ASSERT_TRUE(ended);
        EXPECT_EQ(program.endCalls, 1);
        // Whatever is left must be temp.TIF; any part file or side image fails here.
        for (const std::string &name : program.left)
            EXPECT_EQ(name, "temp.TIF") << "left when the program ended";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The scan window is deleted after the end, once deferred deletes are flushed.
        EXPECT_TRUE(window.isNull());
    }
}

} // namespace
} // namespace zel::imaging
