// The scan on recording transports in virtual time: status waits, the
// failure recovery, the USB transfer and cancelling.
#include "bmp_builder.h"
#include "imaging/ui/scan_window_opener.h"
#include "link/link_error.h"
#include "scan_replies.h"
#include "scan_window_fixture.h"
#include "shell/shell_rig.h"
#include "slips/ui/micr_buttons.h"
#include "support/link_rig.h"
#include "tiff_builder.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <arpa/inet.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zel::imaging {
namespace {

using testing::statusLines;
using testing::windowButton;
using zel::testing::LinkRig;
using Writes = std::vector<Bytes>;

// A port for an image server that the test's printer must know before the
// server listens. It is taken below the kernel's range of ephemeral ports, so
// no connection made meanwhile by another process can take it by chance.
std::uint16_t freeFixedLoopbackPort()
{
    constexpr int first = 20000;
    constexpr int count = 12000;
    for (int tried = 0; tried < count; ++tried) {
        const auto port = static_cast<std::uint16_t>(first + (::getpid() + tried) % count);
        const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        // As the image server listens: on every address.
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        const bool free = ::bind(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
        ::close(probe);
        if (free)
            return port;
    }
    return 0;
}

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
    // The stopped scan's reply can no longer come after its 25 s.
    rig.link.PurgeInComm();
    ASSERT_EQ(rig.clock.elapsed(), Milliseconds{25000});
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
    // All black, so the picture shown at the box's size is black too.
    testing::TiffPage side{8, 4, std::string(8 * 4, '\0'), {}, {}};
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
        ASSERT_EQ(qGray(shownPicture().pixel(0, 0)), 0) << "the check's picture";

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

// A USB printer as a stopped scan leaves it: it answers the start scan command
// with the status reply and then sends the whole check, a twentieth a second,
// whatever the program does meanwhile; its answers leave it one after the
// other, so the MICR line asked for during a check comes after the check's
// last byte.
class PacedUsbPrinter
{
public:
    static constexpr Milliseconds pace{1000};
    static constexpr int pieces = 20;

    PacedUsbPrinter(zel::testing::FakeTransport &usb, zel::testing::VirtualClock &clock,
                    std::vector<Bytes> checks, Bytes micrLine)
        : usb_(usb), clock_(clock), checks_(std::move(checks)), micrLine_(std::move(micrLine))
    {
        usb_.readRule = zel::testing::FakeTransport::ReadRule::ExactOrNothing;
        usb_.beforeTransmit = [this](const Bytes &data) { onWrite(data); };
    }

    // When the last byte sent so far leaves the printer.
    Milliseconds lastByteAt() const
    {
        return std::chrono::duration_cast<Milliseconds>(sendsUntil_ - TimePoint{});
    }

private:
    void send(const Bytes &bytes, Milliseconds after)
    {
        sendsUntil_ = std::max(sendsUntil_, clock_.now()) + after;
        clock_.after(std::chrono::duration_cast<Milliseconds>(sendsUntil_ - clock_.now()),
                     [this, bytes] { usb_.receive(bytes); });
    }
    void onWrite(const Bytes &data)
    {
        if (data == startScanSlipFace && !checks_.empty()) {
            const Bytes check = checks_.front();
            checks_.erase(checks_.begin());
            send(testing::usbStatusReply(std::uint32_t(check.size())), Milliseconds{100});
            const std::size_t piece = (check.size() + pieces - 1) / pieces;
            for (std::size_t offset = 0; offset < check.size(); offset += piece)
                send(check.substr(offset, piece), pace);
        } else if (data == hex("1B 77 01")) {
            send(hex("00") + micrLine_ + hex("0D"), Milliseconds{50});
        }
    }

    zel::testing::FakeTransport &usb_;
    zel::testing::VirtualClock &clock_;
    std::vector<Bytes> checks_;
    Bytes micrLine_;
    TimePoint sendsUntil_{};
};

// A check of one uniform side of 48 x 8, so its picture and its print tell it.
Bytes uniformCheck(char grey)
{
    return testing::TiffBuilder().page({48, 8, std::string(48 * 8, grey), {}, {}}).build();
}

// The printer's bytes of a dark uniform check's two bands: every dot set.
Bytes darkCheckPrinted()
{
    const Bytes band = hex("1B 2A 21 08 00") + Bytes(24, char(0xFF)) + hex("0C");
    return hex("1B 40 1B 63 30 02") + band + band + hex("1D 56 42 40 0C");
}

// The main window with its scan window and MICR buttons, clicked as an
// operator does; a button is enabled first, whatever the comm mode left.
template <typename Rig> class OperatorAtTheWindows
{
public:
    OperatorAtTheWindows(Rig &rig, const std::filesystem::path &folder, ImageServerLimits limits = {})
        : rig_(rig), opener_(attachScanWindow(rig.window, ImageFolder(folder / "data"), folder, limits)),
          micr_(slips::attachMicrButtons(rig.window))
    {}

    void click(QWidget &parent, const char *name)
    {
        auto *button = parent.findChild<QPushButton *>(name);
        ASSERT_NE(button, nullptr) << name;
        button->setEnabled(true);
        button->click();
    }
    fServer &scanWindow()
    {
        click(rig_.window, "cmdScanDisplayImage");
        return *opener_->window();
    }
    // Read MICR; the line its window shows.
    QString readMicr()
    {
        click(rig_.window, "cmdReadMICR");
        const auto *window = micr_->micrWindow().window();
        EXPECT_NE(window, nullptr);
        return window ? window->MICRText()->text() : QString();
    }
    fServer *openScanWindow() const { return opener_->window(); }
    void closeScanWindow()
    {
        if (opener_->window())
            opener_->window()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

private:
    Rig &rig_;
    ScanWindowOpener *opener_;
    slips::MicrButtons *micr_;
};

TEST(StoppedUsbScan, TheNextScanShowsAndPrintsTheNewCheckAndAMicrReadGetsItsLine)
{
    const Bytes micrLine = "021000021 1234567890 0101";
    struct Case
    {
        const char *stop; // Clear Printer, or the window's close
        bool micrFirst;   // the next use of the link is the MICR read, else the scan
    };
    for (const Case c : {Case{"btnClearJam", false}, Case{"btnClearJam", true}, Case{"CancelServer", false},
                         Case{"CancelServer", true}}) {
        SCOPED_TRACE(std::string(c.stop) + (c.micrFirst ? ", MICR read first" : ", scan first"));
        zel::test::TempFolder temporary;
        zel::testing::RecordingProgramControl program;
        auto rig = std::make_unique<zel::testing::ShellRig>(&program);
        rig->defs.iCommMode = CommMode::Usb;
        rig->defs.iClampDelay = 5;
        PacedUsbPrinter printer(rig->usb, rig->clock, {uniformCheck(char(200)), uniformCheck(char(20))},
                                micrLine);
        OperatorAtTheWindows operatorAt(*rig, temporary.path());
        auto readMicr = [&] { EXPECT_EQ(operatorAt.readMicr(), QString::fromStdString(micrLine)); };
        auto scanAndPrint = [&] {
            fServer &window = operatorAt.scanWindow();
            operatorAt.click(window, "btnScanAndDisplay");
            const QStringList lines = statusLines(window);
            EXPECT_TRUE(lines.contains("Image Size =  " + QString::number(uniformCheck(char(20)).size())))
                << lines.join("|").toStdString();
            EXPECT_EQ(lines.filter("Command Status").value(0), "Command Status: 0");
            EXPECT_EQ(lines.value(lines.size() - 1), "Image Display Complete");
            EXPECT_EQ(qGray(window.findChild<QLabel *>("Image1")->pixmap().toImage().pixel(0, 0)), 20);
            rig->usb.writes.clear();
            operatorAt.click(window, "cmdPrintScan");
            EXPECT_EQ(rig->usb.written(), darkCheckPrinted());
        };

        // The first check is stopped 6 s into its transfer of 20 s.
        fServer &first = operatorAt.scanWindow();
        rig->clock.after(Milliseconds{6100}, [&] { operatorAt.click(first, c.stop); });
        operatorAt.click(first, "btnScanAndDisplay");
        EXPECT_LT(rig->clock.elapsed(), Milliseconds{6200}) << "the stop gives control back at once";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const Milliseconds oldCheckEnd = printer.lastByteAt();

        if (c.micrFirst) {
            readMicr();
            EXPECT_GE(rig->clock.elapsed(), oldCheckEnd) << "the read waited for the rest of the old check";
            scanAndPrint();
        } else {
            scanAndPrint();
            readMicr();
        }
        EXPECT_TRUE(rig->prompter.shown.empty()) << rig->prompter.shown.front().text;
        operatorAt.closeScanWindow();
    }
}

// A stopped scan says so in one line, whenever the stop came; a stop in the
// pause after the display leaves the sides just shown to print.
TEST(StoppedScan, ListsOneLineAndKeepsTheSidesShownBeforeTheStop)
{
    const Bytes check = uniformCheck(char(20));
    struct Moment
    {
        const char *name;
        std::function<void(zel::testing::FakeTransport &)> printer;
        QStringList lastLines; // the list ends with these
        bool shown;            // the check was shown before the stop
    };
    const Moment moments[] = {
        {"before the reply",
         [](zel::testing::FakeTransport &usb) {
             usb.answer(startScanSlipFace, testing::usbStatusReply(100), Milliseconds{5000});
         },
         {"Scanning...", "Scan stopped"},
         false},
        {"while the image is awaited",
         [](zel::testing::FakeTransport &usb) {
             usb.answer(startScanSlipFace, testing::usbStatusReply(100), Milliseconds{100});
         },
         {"Scanning...", "Command Status: 0", "Image Size =  100", "Scan stopped"},
         false},
        {"in the pause after the display",
         [&](zel::testing::FakeTransport &usb) {
             usb.answer(startScanSlipFace, testing::usbReplyAndImage(check));
         },
         {"Image Display Complete", "Scan stopped"},
         true},
    };
    const std::vector<const char *> stops[] = {
        {"btnClearJam"}, {"CancelServer"}, {"btnClearJam", "CancelServer"}};
    for (const Moment &moment : moments) {
        for (const std::vector<const char *> &stop : stops) {
            SCOPED_TRACE(std::string(moment.name) + ", " + stop.front() +
                         (stop.size() > 1 ? " and then the close" : ""));
            zel::test::TempFolder temporary;
            LinkRig rig(CommMode::Usb);
            rig.usb.readRule = zel::testing::FakeTransport::ReadRule::ExactOrNothing;
            moment.printer(rig.usb);
            FServerContext context{rig.link, rig.prompter, ImageFolder(temporary.path() / "data"),
                                   temporary.path() / "program"};
            context.clock = &rig.clock;
            QPointer<fServer> window = new fServer(context);
            window->show();
            rig.clock.after(Milliseconds{2000}, [&] {
                for (const char *button : stop)
                    windowButton(*window, button)->click();
            });
            windowButton(*window, "btnScanAndDisplay")->click();
            EXPECT_EQ(rig.clock.elapsed(), Milliseconds{2000}) << "the stop ended the scan";
            ASSERT_FALSE(window.isNull());
            const QStringList lines = statusLines(*window);
            EXPECT_EQ(lines.mid(lines.size() - moment.lastLines.size()), moment.lastLines)
                << lines.join("|").toStdString();
            EXPECT_EQ(lines.count("Scan stopped"), 1);
            EXPECT_EQ(std::filesystem::exists(window->imageFolder().sideImageFile(1)), moment.shown);
            if (moment.shown && window->isVisible()) {
                rig.usb.writes.clear();
                windowButton(*window, "cmdPrintScan")->click();
                ASSERT_FALSE(rig.usb.writes.empty());
                EXPECT_EQ(rig.usb.writes.front(), hex("1B 40"));
                EXPECT_EQ(rig.usb.writes.back(), hex("1D 56 42 40 0C"));
            }
            delete window.data();
        }
    }
}

// The link and the rest of a stopped image: a read waits for it, however the
// rest comes, and nothing of it is left for the answer behind it.
TEST(RestOfAStoppedImage, IsTakenOffBeforeTheNextReadAndNotBeforeAWrite)
{
    const Bytes answer = hex("AB CD");
    struct Case
    {
        const char *name;
        std::function<void(zel::testing::LinkRig &)> rest; // how the 10 bytes owed come
        Milliseconds restEndsAt;                           // when the first read returns
        Milliseconds answeredAt;                           // when the answer is read
    };
    const Case cases[] = {
        {"in two pieces",
         [&](zel::testing::LinkRig &rig) {
             rig.usb.receive(hex("01 02 03 04"));
             rig.clock.after(Milliseconds{1000}, [&] { rig.usb.receive(hex("05 06 07 08 09 0A") + answer); });
         },
         Milliseconds{1000}, Milliseconds{1000}},
        // The printer stops sending (pulled, or cleared): 30 s without a byte
        // since the last end the wait.
        {"not all of it",
         [&](zel::testing::LinkRig &rig) {
             rig.clock.after(Milliseconds{2000}, [&] { rig.usb.receive(hex("01 02 03 04")); });
             rig.clock.after(Milliseconds{40000}, [&] { rig.usb.receive(answer); });
         },
         Milliseconds{32000}, Milliseconds{40000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string read : {"InputDataLen", "ReadData", "PurgeInComm", "Transmit"}) {
            SCOPED_TRACE(read);
            zel::testing::LinkRig rig(CommMode::Usb);
            rig.usb.readRule = zel::testing::FakeTransport::ReadRule::ExactOrNothing;
            rig.link.dropRestOfTransfer(10, 30000);
            c.rest(rig);
            if (read == "Transmit") {
                rig.link.Transmit(hex("10 05 02"));
                EXPECT_EQ(rig.clock.elapsed(), Milliseconds{0}) << "a write does not wait";
                EXPECT_EQ(rig.usb.writes, std::vector<Bytes>{hex("10 05 02")});
                continue;
            }
            if (read == "PurgeInComm") {
                rig.link.PurgeInComm();
                EXPECT_EQ(rig.clock.elapsed(), c.restEndsAt);
                continue;
            }
            auto answered = [&] {
                return read == "ReadData" ? rig.link.ReadData(2) == answer : rig.link.InputDataLen() == 2;
            };
            bool done = answered();
            EXPECT_EQ(rig.clock.elapsed(), c.restEndsAt);
            EXPECT_FALSE(rig.link.restOfTransferOwed());
            while (!done) {
                rig.pump.waitForEvents(Milliseconds{100});
                done = answered();
            }
            EXPECT_EQ(rig.clock.elapsed(), c.answeredAt);
        }
    }
}

// A link that fails or is lost has nothing more to deliver: the next use
// meets that at once instead of waiting for the rest.
TEST(RestOfAStoppedImage, EndsWhenTheLinkFailsOrIsLost)
{
    struct Case
    {
        const char *name;
        std::function<void(zel::testing::FakeTransport &)> breakLink;
    };
    const Case cases[] = {
        {"reads fail", [](zel::testing::FakeTransport &usb) { usb.failRead = true; }},
        {"connection lost", [](zel::testing::FakeTransport &usb) { usb.lost = "the device hung up"; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        zel::testing::LinkRig rig(CommMode::Usb);
        rig.usb.readRule = zel::testing::FakeTransport::ReadRule::ExactOrNothing;
        rig.usb.receive(hex("01 02 03 04"));
        rig.link.dropRestOfTransfer(10, 30000);
        c.breakLink(rig.usb);
        rig.link.PurgeInComm();
        EXPECT_EQ(rig.clock.elapsed(), Milliseconds{0});
        EXPECT_FALSE(rig.link.restOfTransferOwed());
    }
}

// The reply of a stopped scan: nothing but a real-time request is sent
// before it is in or its time is up, and what a good reply announces is
// taken after it.
TEST(LateReplyOfAStoppedScan, IsTakenOffBeforeTheNextCommandAndTellsWhatFollows)
{
    const Bytes command = hex("1B 77 01");
    struct Case
    {
        const char *name;
        CommMode mode;
        Bytes sent; // by the printer, 3 s after the stop
        Milliseconds commandSentAt;
        bool connectionOwed;
    };
    const Bytes image = hex("01 02 03 04 05 06");
    const Case cases[] = {
        {"good, then its image", CommMode::Usb, testing::usbStatusReply(6) + image, Milliseconds{3000},
         false},
        {"good, image not all sent", CommMode::Usb, testing::usbStatusReply(7) + image, Milliseconds{33000},
         false},
        {"failed", CommMode::Usb, testing::usbStatusReply(6, 0x1F), Milliseconds{3000}, false},
        {"none within its time", CommMode::Usb, {}, Milliseconds{10000}, false},
        {"good, over Ethernet", CommMode::Ethernet, hex("00 00 00 00 00"), Milliseconds{3000}, true},
        {"failed, over Ethernet", CommMode::Ethernet, hex("00 00 00 1F 00"), Milliseconds{3000}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        zel::testing::LinkRig rig(c.mode);
        zel::testing::FakeTransport &link = rig.current();
        link.readRule = zel::testing::FakeTransport::ReadRule::ExactOrNothing;
        const CommMode mode = c.mode;
        rig.link.dropLateReply(statusReplyLength(mode), 10000, 30000, [mode](const Bytes &reply) {
            return restAfterStoppedReply(reply, mode, false);
        });
        EXPECT_TRUE(rig.link.lateReplyOwed());
        if (!c.sent.empty())
            rig.clock.after(Milliseconds{3000}, [&] { link.receive(c.sent); });
        // The answer to the next command comes at once: it must not be taken
        // for the reply.
        link.answer(command, hex("00 41 42 0D"));

        rig.link.Transmit(cmd::realTimeRequest(0x02));
        EXPECT_EQ(rig.clock.elapsed(), Milliseconds{0}) << "a real-time request goes at once";
        rig.link.Transmit(command);
        EXPECT_EQ(rig.clock.elapsed(), c.commandSentAt);
        EXPECT_FALSE(rig.link.lateReplyOwed());
        EXPECT_FALSE(rig.link.restOfTransferOwed());
        EXPECT_EQ(rig.link.transferElsewhereOwed(), c.connectionOwed);
        EXPECT_EQ(rig.link.ReadData(4), hex("00 41 42 0D"));
        EXPECT_EQ(rig.link.InputDataLen(), 0);
    }
}

TEST(RestOfAStoppedImage, IsForgottenWhenTheLinkCloses)
{
    zel::testing::LinkRig rig(CommMode::Usb);
    rig.link.dropRestOfTransfer(10, 30000);
    EXPECT_TRUE(rig.link.restOfTransferOwed());
    rig.link.CloseComm();
    EXPECT_FALSE(rig.link.restOfTransferOwed());
    EXPECT_EQ(rig.link.InputDataLen(), 0);
    EXPECT_EQ(rig.clock.elapsed(), Milliseconds{0});
}

TEST_F(ScanOverUsb, DuringTheRestOfAStoppedImageAStopSendsAtOnceAndANewScanWaitsForIt)
{
    window->show();
    PacedUsbPrinter printer(rig.usb, rig.clock, {uniformCheck(char(200)), uniformCheck(char(20))}, "1");
    rig.clock.after(Milliseconds{6100}, [this] { windowButton(*window, "btnClearJam")->click(); });
    scan();
    const Milliseconds oldCheckEnd = printer.lastByteAt();
    std::vector<Milliseconds> writtenAt;
    rig.usb.beforeTransmit = [&, next = rig.usb.beforeTransmit](const Bytes &data) {
        writtenAt.push_back(rig.clock.elapsed());
        next(data);
    };
    rig.usb.writes.clear();
    const Writes clearPrinter{hex("10 05 02"), hex("10 05 03")};

    // A second Clear Printer sends its requests at once.
    rig.clock.after(Milliseconds{2000}, [this] { windowButton(*window, "btnClearJam")->click(); });
    while (rig.clock.elapsed() < Milliseconds{9100})
        rig.pump.waitForEvents(Milliseconds{9100} - rig.clock.elapsed());
    EXPECT_EQ(writtenAt, (std::vector<Milliseconds>{Milliseconds{8100}, Milliseconds{8100}}));
    EXPECT_EQ(rig.usb.writes, clearPrinter);

    // A scan waits for the old check's last byte and says why; Clear Printer
    // ends the wait at once, before any command of it is sent.
    rig.clock.after(Milliseconds{1000}, [this] { windowButton(*window, "btnClearJam")->click(); });
    scan();
    EXPECT_EQ(rig.clock.elapsed(), Milliseconds{10100});
    EXPECT_EQ(rig.usb.writes, plus(clearPrinter, clearPrinter));
    EXPECT_EQ(
        statusLines(*window),
        expectedLines({"Scanning...", "Waiting for the rest of the stopped scan's image", "Scan stopped"}));
    EXPECT_TRUE(windowButton(*window, "btnScanAndDisplay")->isEnabled());

    // The next scan sends nothing before that byte is in, then shows the new check.
    rig.usb.writes.clear();
    writtenAt.clear();
    scan();
    ASSERT_EQ(writtenAt.size(), 3u);
    EXPECT_GE(writtenAt[0], oldCheckEnd);
    EXPECT_LT(writtenAt[0], oldCheckEnd + PacedUsbPrinter::pace) << "it waited for more than the rest";
    EXPECT_EQ(rig.usb.writes, scanCommandsSent("1D B1 00 00", "1D B8 01 01 01"));
    EXPECT_EQ(statusLines(*window).value(1), "Waiting for the rest of the stopped scan's image");
    EXPECT_EQ(statusLines(*window).back(), "Image Display Complete");
    EXPECT_EQ(qGray(shownPicture().pixel(0, 0)), 20);
}

// A scan started while a stopped scan's reply may still come waits for it
// and says so; Clear Printer or the window's close end that wait at once,
// before any command of the scan is sent. Over Ethernet a good late reply
// is followed by a wait for its image connection, which they end too.
TEST(ScanAfterAStopBeforeTheReply, WaitsAndSaysSoUntilClearPrinterOrTheCloseEndsTheWait)
{
    struct Case
    {
        CommMode mode;
        const char *stop;
        Bytes lateReply; // arrives 4 s after the start, before the second stop
        Milliseconds lateReplyAt;
        QStringList lines;
    };
    const QStringList waitingForReply{"Scanning...", "Waiting for the stopped scan's reply"};
    const QStringList waitingForImage =
        waitingForReply + QStringList{"Waiting for the rest of the stopped scan's image"};
    const Case cases[] = {
        {CommMode::Usb, "btnClearJam", {}, Milliseconds{0}, waitingForReply},
        {CommMode::Usb, "CancelServer", {}, Milliseconds{0}, waitingForReply},
        {CommMode::Ethernet, "btnClearJam", {}, Milliseconds{0}, waitingForReply},
        {CommMode::Ethernet, "CancelServer", hex("00 00 00 00 00"), Milliseconds{2500}, waitingForImage},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mode == CommMode::Usb ? "USB, " : "Ethernet, ") + c.stop);
        zel::test::TempFolder temporary;
        zel::testing::LinkRig rig(c.mode);
        FServerContext context{rig.link, rig.prompter, ImageFolder(temporary.path() / "data"),
                               temporary.path() / "program"};
        context.clock = &rig.clock;
        context.imageLimits.port = 0;
        QPointer<fServer> window = new fServer(context);
        window->show();
        auto click = [&](const char *name) { windowButton(*window, name)->click(); };

        rig.clock.after(Milliseconds{2000}, [&] { click("btnClearJam"); });
        click("btnScanAndDisplay");
        ASSERT_EQ(rig.clock.elapsed(), Milliseconds{2000});
        if (!c.lateReply.empty())
            rig.clock.after(c.lateReplyAt - rig.clock.elapsed(), [&] { rig.current().receive(c.lateReply); });
        rig.current().writes.clear();

        rig.clock.after(Milliseconds{1000}, [&] { click(c.stop); });
        click("btnScanAndDisplay");
        EXPECT_EQ(rig.clock.elapsed(), Milliseconds{3000});
        for (const Bytes &write : rig.current().writes)
            EXPECT_TRUE(cmd::isRealTimeRequest(write)) << "no command of the scan is sent";
        ASSERT_FALSE(window.isNull());
        EXPECT_EQ(statusLines(*window), c.lines + QStringList{"Scan stopped"});
        delete window.data();
    }
}

// Virtual time whose waits also let the sockets' events run, so the image
// server on loopback takes the connections the printer makes meanwhile.
class SocketsInVirtualTime final : public EventPump
{
public:
    explicit SocketsInVirtualTime(zel::testing::VirtualClock &clock) : virtualTime_(clock) {}
    void letEventsRun() override
    {
        QCoreApplication::processEvents();
        virtualTime_.letEventsRun();
    }
    void waitForEvents(Milliseconds atMost) override
    {
        QCoreApplication::processEvents();
        virtualTime_.waitForEvents(atMost);
    }

private:
    zel::testing::VirtualEventPump virtualTime_;
};

struct SocketsInVirtualTimeServices
{
    zel::testing::VirtualClock clock;
    SocketsInVirtualTime pump{clock};
    zel::testing::VirtualClock *answerClock() { return &clock; }
};

// A printer that scans slowly: it answers the start scan command only after
// `replyAfter`, then sends the check, over USB on the command link, in the
// other modes over an image connection to `imagePort`; each scan gets the
// next check. Its answers leave it one after the other, so a MICR line asked
// for during a scan comes after the check. With `dropsOnClear`, Clear
// Printer's first request ends the scan it is on: no reply, no check.
class LatePrinter
{
public:
    LatePrinter(zel::testing::FakeTransport &link, zel::testing::VirtualClock &clock, CommMode mode,
                std::vector<Bytes> checks, Bytes micrLine, std::uint16_t imagePort)
        : link_(link), clock_(clock), mode_(mode), checks_(std::move(checks)), micrLine_(std::move(micrLine)),
          imagePort_(imagePort)
    {
        link_.readRule = mode == CommMode::Usb ? zel::testing::FakeTransport::ReadRule::ExactOrNothing
                                               : zel::testing::FakeTransport::ReadRule::AtMost;
        link_.beforeTransmit = [this](const Bytes &data) { onWrite(data); };
    }

    Milliseconds replyAfter{4000};
    // The check follows the reply at once, or this much later; over Ethernet
    // it may come first, as a check from the slip table may.
    Milliseconds imageAfterReply{0};
    // The image connection sends half the check, then the rest this much
    // later.
    Milliseconds imageTakes{0};
    bool imageFirst = false;
    bool dropsOnClear = false;
    // Every write the program made, and when.
    std::vector<std::pair<Milliseconds, Bytes>> writes;
    Milliseconds lastStartScanAt{};

    // When the first command after `time` other than a real-time request came.
    std::optional<Milliseconds> firstCommandAfter(Milliseconds time) const
    {
        for (const auto &[at, data] : writes)
            if (at >= time && !(data.size() == 3 && data.compare(0, 2, hex("10 05")) == 0))
                return at;
        return std::nullopt;
    }

private:
    void later(Milliseconds after, std::function<void()> action)
    {
        sendsUntil_ = std::max(sendsUntil_, clock_.now()) + after;
        clock_.after(std::chrono::duration_cast<Milliseconds>(sendsUntil_ - clock_.now()),
                     [this, scan = scan_, action] {
                         if (scan == scan_)
                             action();
                     });
    }
    void onWrite(const Bytes &data)
    {
        writes.emplace_back(clock_.elapsed(), data);
        if (data == startScanSlipFace && !checks_.empty()) {
            lastStartScanAt = clock_.elapsed();
            const Bytes check = checks_.front();
            checks_.erase(checks_.begin());
            if (mode_ == CommMode::Usb) {
                later(replyAfter,
                      [this, check] { link_.receive(testing::usbStatusReply(std::uint32_t(check.size()))); });
                later(imageAfterReply, [this, check] { link_.receive(check); });
            } else if (imageFirst) {
                later(Milliseconds{100}, [this, check] { pushImage(check); });
                later(replyAfter - Milliseconds{100}, [this] { link_.receive(hex("00 00 00 00 00")); });
            } else {
                later(replyAfter, [this] { link_.receive(hex("00 00 00 00 00")); });
                later(imageAfterReply, [this, check] { pushImage(check); });
            }
        } else if (data == hex("10 05 02") && dropsOnClear) {
            ++scan_;
            sendsUntil_ = clock_.now();
        } else if (data == hex("1B 77 01")) {
            later(Milliseconds{50}, [this] { link_.receive(hex("00") + micrLine_ + hex("0D")); });
        }
    }
    // The image connection: the packet header and the check, then the close.
    // Refused when nothing listens.
    void pushImage(const Bytes &check)
    {
        const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(imagePort_);
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        if (::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            ::close(socket);
            return;
        }
        const Bytes data = Bytes(imagePacketHeaderLength, '\0') + check;
        const std::size_t half = imageTakes > Milliseconds{0} ? data.size() / 2 : data.size();
        sendAll(socket, data.substr(0, half));
        clock_.after(imageTakes, [socket, rest = data.substr(half)] {
            sendAll(socket, rest);
            ::close(socket);
        });
    }
    static void sendAll(int socket, const Bytes &data)
    {
        for (std::size_t sent = 0; sent < data.size();) {
            const ssize_t count = ::send(socket, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (count <= 0)
                break;
            sent += std::size_t(count);
        }
    }

    zel::testing::FakeTransport &link_;
    zel::testing::VirtualClock &clock_;
    CommMode mode_;
    std::vector<Bytes> checks_;
    Bytes micrLine_;
    std::uint16_t imagePort_;
    TimePoint sendsUntil_{};
    int scan_ = 0;
};

TEST(ScanStoppedBeforeItsReply, LeavesNothingForTheNextScanOrMicrRead)
{
    using Rig = zel::testing::BasicShellRig<SocketsInVirtualTimeServices>;
    const Bytes micrLine = "021000021 1234567890 0101";
    const Milliseconds replyTime{25000};
    const Milliseconds idleTime{30000};
    struct Case
    {
        CommMode mode;
        const char *stop; // Clear Printer, or the window's close
        Milliseconds stopAt;
        bool micrFirst;    // the next use of the link is the MICR read, else the scan
        bool dropsOnClear; // the printer drops the scan on Clear Printer
        bool imageFirst = false;
        // Over Ethernet: the image connection comes this long after the
        // reply, and takes this long.
        Milliseconds imageLate{0};
        Milliseconds imageTakes{0};
        // A scan ran to its end in the same window before the stopped one.
        bool scannedBefore = false;
    };
    std::vector<Case> cases;
    for (CommMode mode : {CommMode::Usb, CommMode::Ethernet})
        for (bool micrFirst : {false, true}) {
            cases.push_back({mode, "btnClearJam", Milliseconds{2000}, micrFirst, false});
            cases.push_back({mode, "CancelServer", Milliseconds{2000}, micrFirst, false});
            cases.push_back({mode, "btnClearJam", Milliseconds{2000}, micrFirst, true});
        }
    // Over Ethernet, stopped after the reply but before the image connection
    // (which then comes 100 ms after the reply).
    cases.push_back({CommMode::Ethernet, "btnClearJam", Milliseconds{4050}, false, false});
    // Over Ethernet, the image came before the stop, the reply after it.
    cases.push_back({CommMode::Ethernet, "btnClearJam", Milliseconds{2000}, false, false, true});
    // Over Ethernet, an image connection that comes late and then takes its
    // time is waited for to its end.
    cases.push_back({CommMode::Ethernet, "btnClearJam", Milliseconds{2000}, false, false, false,
                     Milliseconds{29000}, Milliseconds{3000}});
    // Over Ethernet, after a scan whose image connection came: the stopped
    // scan's own connection, half a second after its reply, is still owed.
    cases.push_back({CommMode::Ethernet, "btnClearJam", Milliseconds{2000}, false, false, false,
                     Milliseconds{500}, Milliseconds{0}, true});
    // Commands over the serial link, images over Ethernet.
    for (bool micrFirst : {false, true})
        cases.push_back({CommMode::SerialWithEthernet, "btnClearJam", Milliseconds{2000}, micrFirst, false});
    const std::map<CommMode, std::string> modeNames{
        {CommMode::Usb, "USB"}, {CommMode::Ethernet, "Ethernet"}, {CommMode::SerialWithEthernet, "RS232"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(modeNames.at(c.mode) + ", " + c.stop + " at " + std::to_string(c.stopAt.count()) +
                     " ms" + (c.micrFirst ? ", MICR read first" : ", scan first") +
                     (c.dropsOnClear ? ", printer drops the scan" : "") +
                     (c.imageFirst ? ", image first" : "") +
                     (c.imageTakes > Milliseconds{0} ? ", a slow image connection" : "") +
                     (c.scannedBefore ? ", after a scan" : ""));
        zel::test::TempFolder temporary;
        zel::testing::RecordingProgramControl program;
        auto rig = std::make_unique<Rig>(&program);
        rig->defs.iCommMode = c.mode;
        rig->defs.iClampDelay = 5;
        ImageServerLimits limits;
        limits.port = freeFixedLoopbackPort();
        zel::testing::FakeTransport &commandLink = c.mode == CommMode::Usb        ? rig->usb
                                                   : c.mode == CommMode::Ethernet ? rig->tcp
                                                                                  : rig->serial;
        std::vector<Bytes> checks{uniformCheck(char(200)), uniformCheck(char(20))};
        if (c.scannedBefore)
            checks.insert(checks.begin(), uniformCheck(char(120)));
        LatePrinter printer(commandLink, rig->clock, c.mode, checks, micrLine, limits.port);
        printer.dropsOnClear = c.dropsOnClear;
        printer.imageFirst = c.imageFirst;
        const bool afterReply = c.stopAt > printer.replyAfter;
        if (afterReply)
            printer.imageAfterReply = Milliseconds{100};
        if (c.imageLate > Milliseconds{0})
            printer.imageAfterReply = c.imageLate;
        printer.imageTakes = c.imageTakes;
        // A box is answered, so every case runs to its end; none may show.
        std::string boxes;
        rig->prompter.whileShown = [&](const Message &box) {
            boxes += box.text + "|";
            rig->prompter.answers.push_back(MessageAnswer::Ok);
        };
        OperatorAtTheWindows operatorAt(*rig, temporary.path(), limits);
        auto written = [&](std::size_t from = 0) {
            Bytes all;
            for (std::size_t i = from; i < printer.writes.size(); ++i)
                all += printer.writes[i].second;
            return all;
        };
        auto readMicr = [&] {
            EXPECT_EQ(operatorAt.readMicr(), QString::fromStdString(micrLine));
            EXPECT_NE(written().find(" MICR Data:  \n\n" + micrLine), Bytes::npos);
        };
        auto scanAndPrint = [&] {
            fServer &window = operatorAt.scanWindow();
            operatorAt.click(window, "btnScanAndDisplay");
            const QStringList lines = statusLines(window);
            EXPECT_EQ(lines.filter("Command Status").value(0), "Command Status: 0")
                << lines.join("|").toStdString();
            EXPECT_EQ(lines.value(lines.size() - 1), "Image Display Complete");
            EXPECT_EQ(qGray(window.findChild<QLabel *>("Image1")->pixmap().toImage().pixel(0, 0)), 20)
                << "the new check";
            const std::size_t before = printer.writes.size();
            operatorAt.click(window, "cmdPrintScan");
            EXPECT_EQ(written(before), darkCheckPrinted());
        };
        auto invalidStatusListed = [&] {
            const fServer *window = operatorAt.openScanWindow();
            return window && !statusLines(*window).filter("Invalid Status").isEmpty();
        };

        fServer &first = operatorAt.scanWindow();
        if (c.scannedBefore)
            operatorAt.click(first, "btnScanAndDisplay");
        const Milliseconds firstScanAt = rig->clock.elapsed();
        rig->clock.after(c.stopAt, [&] { operatorAt.click(first, c.stop); });
        operatorAt.click(first, "btnScanAndDisplay");
        EXPECT_LT(rig->clock.elapsed() - firstScanAt, c.stopAt + Milliseconds{200})
            << "the stop gives control back at once";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const Milliseconds scanStart = printer.lastStartScanAt;
        const Milliseconds stopped = rig->clock.elapsed();

        if (c.micrFirst) {
            readMicr();
            scanAndPrint();
        } else {
            scanAndPrint();
            EXPECT_FALSE(invalidStatusListed());
            readMicr();
        }
        const std::optional<Milliseconds> next = printer.firstCommandAfter(stopped);
        ASSERT_TRUE(next);
        EXPECT_LE(*next, scanStart + replyTime + (c.dropsOnClear ? Milliseconds{0} : idleTime))
            << "the next use waited too long";
        if (!c.micrFirst && !c.dropsOnClear) {
            const Milliseconds imageIn =
                scanStart + printer.replyAfter + printer.imageAfterReply + printer.imageTakes;
            EXPECT_LE(*next, imageIn) << "the scan went on once the stopped scan's image was in";
            if (!c.imageFirst) {
                EXPECT_GE(*next, imageIn) << "the scan waited for the stopped scan's image";
            }
        }
        EXPECT_FALSE(invalidStatusListed());
        EXPECT_EQ(boxes, "");
        operatorAt.closeScanWindow();
    }
}

} // namespace
} // namespace zel::imaging
