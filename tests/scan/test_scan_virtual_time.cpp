// The scan on recording transports in virtual time: status waits, the
// failure recovery, the USB transfer and cancelling.
#include "bmp_builder.h"
#include "scan_window_fixture.h"
#include "support/link_rig.h"
#include "tiff_builder.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace zel::imaging {
namespace {

using testing::statusLines;
using testing::windowButton;
using zel::testing::LinkRig;
using Writes = std::vector<Bytes>;

const Bytes startScanSlipFace = hex("1D B8 01 01 01");

Writes scanCommandsSent(const char *channel, const char *start)
{
    return {hex(channel), hex("1D B3 00 07 00"), hex(start)};
}

Writes plus(Writes first, const Writes &more)
{
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

const Writes clearingBytes{hex("10 05 02"), hex("10 05 03"), hex("10 05 06")};

class ScanInVirtualTime : public ::testing::Test
{
protected:
    explicit ScanInVirtualTime(CommMode mode = CommMode::Ethernet) : rig(mode) { makeWindow(); }
    ~ScanInVirtualTime() override { delete window.data(); }

    void makeWindow()
    {
        FServerContext context{rig.link, rig.prompter, ImageFolder(temporary.path() / "data"),
                               temporary.path() / "program"};
        context.clock = &rig.clock;
        context.imageLimits.port = 0;
        window = new fServer(context);
    }
    void scan() { windowButton(*window, "btnScanAndDisplay")->click(); }
    QStringList expectedLines(std::initializer_list<std::string> lines) const
    {
        QStringList result;
        for (const std::string &line : lines)
            result << QString::fromStdString(line);
        return result;
    }
    std::string serverLine() const
    {
        return "Server started, listening on " + std::to_string(window->imageServer().port());
    }
    QImage shownPicture() const { return window->findChild<QLabel *>("Image1")->pixmap().toImage(); }
    Bytes scanFile() const
    {
        std::ifstream file(window->imageFolder().scanFile(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), {});
    }

    zel::test::TempFolder temporary;
    LinkRig rig;
    QPointer<fServer> window;
};

class ScanOverEthernet : public ScanInVirtualTime
{
};

TEST_F(ScanOverEthernet, NoReplyIn25SecondsRecoversThePrinter)
{
    scan();
    EXPECT_GE(rig.clock.elapsed(), Milliseconds{25000});
    EXPECT_LT(rig.clock.elapsed(), Milliseconds{26000});
    EXPECT_EQ(rig.tcp.writes, plus(scanCommandsSent("1D B1 01 00", "1D B8 01 01 01"), clearingBytes));
    EXPECT_EQ(statusLines(*window),
              expectedLines({"Scanning...",
                             "Server started, listening on " + std::to_string(window->imageServer().port()),
                             "Time-out Error", "Clearing Printer"}));
    EXPECT_EQ(window->imageServer().state(), ImageServer::State::Closed);
    EXPECT_TRUE(windowButton(*window, "btnScanAndDisplay")->isEnabled());
}

TEST_F(ScanOverEthernet, StatusesOtherThan00And03FailWithTheirByte)
{
    struct Case
    {
        const char *status;
        const char *line;
    };
    for (const Case &c : {Case{"1F", "Invalid Status Error 1F"}, Case{"7E", "Invalid Status Error 7E"},
                          Case{"01", "Invalid Status Error 1"}}) {
        rig.tcp.writes.clear();
        rig.tcp.answer(startScanSlipFace, hex(std::string("00 00 00 ") + c.status + " 00"),
                       Milliseconds{300});
        scan();
        EXPECT_EQ(rig.tcp.writes, plus(scanCommandsSent("1D B1 01 00", "1D B8 01 01 01"), clearingBytes));
        EXPECT_EQ(statusLines(*window),
                  expectedLines({"Scanning...", serverLine(), std::string("Command Status: ") + (c.line + 21),
                                 c.line, "Clearing Printer"}))
            << c.status;
        rig.tcp = zel::testing::FakeTransport(&rig.clock);
    }
}

TEST_F(ScanOverEthernet, NoImageConnectionFor30SecondsEndsTheScan)
{
    rig.tcp.answer(startScanSlipFace, hex("00 00 00 00 00"), Milliseconds{500});
    scan();
    EXPECT_GE(rig.clock.elapsed(), Milliseconds{30500});
    EXPECT_EQ(statusLines(*window), expectedLines({"Scanning...", serverLine(), "Command Status: 0",
                                                   "Image Transfer Time-out", "Clearing Printer"}));
    EXPECT_EQ(rig.tcp.writes, plus(scanCommandsSent("1D B1 01 00", "1D B8 01 01 01"), clearingBytes));
    EXPECT_EQ(window->imageServer().state(), ImageServer::State::Closed);
    EXPECT_TRUE(windowButton(*window, "btnScanAndDisplay")->isEnabled());
}

TEST_F(ScanOverEthernet, ClearPrinterAndExitCancelAWaitingScan)
{
    rig.clock.after(Milliseconds{2000}, [this] { windowButton(*window, "btnClearJam")->click(); });
    scan();
    EXPECT_LT(rig.clock.elapsed(), Milliseconds{3000});
    EXPECT_FALSE(window->scanning());
    EXPECT_EQ(window->imageServer().state(), ImageServer::State::Closed);
    EXPECT_TRUE(windowButton(*window, "btnScanAndDisplay")->isEnabled());
    EXPECT_EQ(rig.tcp.writes,
              plus(scanCommandsSent("1D B1 01 00", "1D B8 01 01 01"), {hex("10 05 02"), hex("10 05 03")}));

    // Exit while the image is awaited: the window goes once the scan has returned.
    rig.tcp.answer(startScanSlipFace, hex("00 00 00 00 00"), Milliseconds{100});
    window->show();
    rig.clock.after(Milliseconds{5000}, [this] { windowButton(*window, "CancelServer")->click(); });
    scan();
    ASSERT_FALSE(window.isNull());
    EXPECT_FALSE(window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

class ScanOverUsb : public ScanInVirtualTime
{
protected:
    ScanOverUsb() : ScanInVirtualTime(CommMode::Usb)
    {
        rig.usb.readRule = zel::testing::FakeTransport::ReadRule::ExactOrNothing;
    }
};

TEST_F(ScanOverUsb, TakesExactlyTheAnnouncedLengthAndLeavesTheRestQueued)
{
    Bytes image;
    for (std::size_t i = 0; i < 635904; ++i)
        image += byte(std::uint8_t(i * 7 + i / 251));
    const Bytes surplus = hex("AA BB CC DD EE");
    rig.usb.answer(startScanSlipFace, hex("00 00 00 00 00 00 00 00 00 00 00 B4 09 00") + image + surplus,
                   Milliseconds{200});
    scan();
    EXPECT_EQ(rig.usb.writes, scanCommandsSent("1D B1 00 00", "1D B8 01 01 01"));
    const QStringList lines = statusLines(*window);
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines.mid(0, 3), expectedLines({"Scanning...", "Command Status: 0", "Image Size =  635904"}));
    EXPECT_EQ(lines.back(), "Image Display Complete");
    EXPECT_TRUE(scanFile() == image);
    EXPECT_EQ(rig.usb.waiting(), surplus.size());
}

TEST_F(ScanOverUsb, LengthZeroOrOverTheCapIsRefused)
{
    for (const char *length : {"00 00 00 00", "00 00 00 80", "01 00 00 04"}) {
        rig.usb.writes.clear();
        rig.usb.answer(startScanSlipFace, hex(std::string("00 00 00 00 00 00 00 00 00 00 ") + length));
        scan();
        EXPECT_EQ(rig.usb.writes, plus(scanCommandsSent("1D B1 00 00", "1D B8 01 01 01"), clearingBytes))
            << length;
        const QStringList lines = statusLines(*window);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines.filter("Invalid image length").size() == 1) << lines.join("|").toStdString();
        EXPECT_EQ(lines.back(), "Clearing Printer");
        rig.usb = zel::testing::FakeTransport(&rig.clock);
        rig.usb.readRule = zel::testing::FakeTransport::ReadRule::ExactOrNothing;
    }
}

TEST_F(ScanOverUsb, FrontFeedAsksForTheImageAfterAGoodStatus)
{
    window->findChild<QRadioButton *>("optFront")->setChecked(true);
    rig.usb.answer(hex("1D B8 01 02 02"), hex("00 00 00 03 00 00 00 00 00 00 04 00 00 00"));
    rig.usb.answer(hex("1D BA 02"), hex("01 02 03 04"));
    scan();
    EXPECT_EQ(rig.usb.writes, plus(scanCommandsSent("1D B1 00 00", "1D B8 01 02 02"), {hex("1D BA 02")}));
    EXPECT_EQ(statusLines(*window).mid(0, 3),
              expectedLines({"Scanning...", "Command Status: 3", "Image Size =  4"}));
    EXPECT_EQ(scanFile(), hex("01 02 03 04"));
    EXPECT_TRUE(window->findChild<QLineEdit *>("txtMicr")->text().isEmpty());
}

TEST_F(ScanOverUsb, AFailedScanAfterAGoodOneLeavesNoCheckToShowOrPrint)
{
    testing::TiffPage side{8, 4, testing::patternPixels(8, 4), {}, {}};
    const Bytes check = testing::TiffBuilder().page(side).build();
    ASSERT_LT(check.size(), 256u);
    const Bytes goodReply =
        hex("00 00 00 00 00 00 00 00 00 00") + byte(std::uint8_t(check.size())) + hex("00 00 00");
    const ImageFolder &images = window->imageFolder();
    struct Case
    {
        const char *name;
        std::function<void()> breakNextScan;
        const char *line; // listed by the failed scan
    };
    const Case cases[] = {
        {"no status reply", [] {}, "Time-out Error"},
        {"scan file not written",
         [&] {
             rig.usb.answer(startScanSlipFace, goodReply + check);
             // A folder where the scan file is written first: the write fails.
             std::filesystem::create_directory(images.path() / "temp.TIF.part");
         },
         "WriteScanFile In BMPCreate"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(images.path());
        rig.usb = zel::testing::FakeTransport(&rig.clock);
        rig.usb.readRule = zel::testing::FakeTransport::ReadRule::ExactOrNothing;
        rig.usb.answer(startScanSlipFace, goodReply + check);
        scan();
        ASSERT_TRUE(std::filesystem::exists(images.sideImageFile(1)));
        ASSERT_EQ(window->shownScan().sImageFile, "temp 1.bmp");
        ASSERT_EQ(qGray(shownPicture().pixel(0, 0)), 0) << "the check's top left pixel";

        rig.usb = zel::testing::FakeTransport(&rig.clock);
        rig.usb.readRule = zel::testing::FakeTransport::ReadRule::ExactOrNothing;
        c.breakNextScan();
        scan();
        EXPECT_TRUE(statusLines(*window).contains(c.line)) << statusLines(*window).join("|").toStdString();
        EXPECT_FALSE(std::filesystem::exists(images.sideImageFile(1)));
        EXPECT_EQ(window->shownScan().sImageFile, "");
        EXPECT_EQ(window->shownScan().lSideCount, 0);
        EXPECT_EQ(qGray(shownPicture().pixel(0, 0)), 255) << "the blank picture, not the last check";

        const std::size_t sent = rig.usb.writes.size();
        rig.prompter.answers.push_back(MessageAnswer::Ok);
        windowButton(*window, "cmdPrintScan")->click();
        ASSERT_FALSE(rig.prompter.shown.empty());
        EXPECT_EQ(rig.prompter.shown.back().text, "No Scans Available for Printing");
        EXPECT_EQ(rig.usb.writes.size(), sent);
        window->ShowNextSide();
        EXPECT_EQ(statusLines(*window).back(), "No side image to show");
    }
    EXPECT_FALSE(std::filesystem::exists(images.scanFile())) << "the last check's scan file is gone too";
}

} // namespace
} // namespace zel::imaging
