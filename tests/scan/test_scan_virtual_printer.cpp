// The scan over loopback against the virtual printer: the command link is a
// real TCP connection, the image comes to the image server on its own
// connection.
#include "bmp_builder.h"
#include "link/tcp_client.h"
#include "scan_window_fixture.h"
#include "sim/virtual_printer.h"
#include "support/fake_transport.h"
#include "support/real_time_services.h"
#include "support/wait_until.h"
#include "tiff_builder.h"

#include <QLineEdit>
#include <QRadioButton>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace zel::imaging {
namespace {

using namespace std::chrono_literals;
using testing::statusLines;
using testing::windowButton;

const std::string micrLine = "A021000021A 12345678C 0101";

Bytes twoSidedCheck()
{
    imaging::testing::TiffBuilder builder;
    for (unsigned seed : {1u, 2u}) {
        imaging::testing::TiffPage page;
        page.width = 64;
        page.length = 24;
        page.pixels = imaging::testing::patternPixels(64, 24, seed);
        page.micr = micrLine;
        builder.page(page);
    }
    return builder.build();
}

// One printer and one command connection for the whole suite: opening the
// TCP link takes its full connection wait.
class ScanAgainstVirtualPrinter : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        shared = new Shared;
        shared->imagePort = testing::freeLoopbackPort();
        sim::PrinterOptions options;
        options.rules = {};
        options.stopAfter = 300s;
        shared->printer = std::make_unique<sim::VirtualPrinter>(options);
        shared->printer->start();
        shared->settings.sIPAddress = "127.0.0.1";
        shared->settings.lTcpPort = shared->printer->tcpPort();
        shared->tcp.InitComm(shared->settings);
    }
    static void TearDownTestSuite()
    {
        delete shared;
        shared = nullptr;
    }

    ScanAgainstVirtualPrinter()
    {
        shared->printer->clearRecording();
        FServerContext context{shared->link, shared->services.prompter,
                               ImageFolder(temporary.path() / "data"), temporary.path() / "program"};
        context.imageLimits.port = shared->imagePort;
        context.timings.pauseMs = 1;
        window = new fServer(context);
    }
    ~ScanAgainstVirtualPrinter() override { delete window; }

    sim::ScanScript script() const
    {
        sim::ScanScript scan;
        scan.image = twoSidedCheck();
        scan.imagePort = shared->imagePort;
        scan.chunkSize = 1000;
        return scan;
    }
    Bytes scanFile() const
    {
        std::ifstream file(window->imageFolder().scanFile(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), {});
    }
    QString serverLine() const { return QString("Server started, listening on %1").arg(shared->imagePort); }

    struct Shared
    {
        zel::testing::RealTimeServices services;
        CommMode mode = CommMode::Ethernet;
        ConnectionSettings settings;
        zel::testing::FakeTransport serial;
        zel::testing::FakeTransport usb;
        TcpClient tcp{services.clock, services.pump, services.prompter};
        PrinterLink link{mode, settings, services.services(), LinkTransports{serial, tcp, usb}};
        std::unique_ptr<sim::VirtualPrinter> printer;
        std::uint16_t imagePort = 0;
    };
    static inline Shared *shared = nullptr;

    zel::test::TempFolder temporary;
    fServer *window = nullptr;
};

TEST_F(ScanAgainstVirtualPrinter, SlipTableFaceScanShowsTheCheckAndItsMicrLine)
{
    const sim::ScanScript scan = script();
    shared->printer->setScan(scan);
    windowButton(*window, "btnScanAndDisplay")->click();

    EXPECT_EQ(shared->printer->received(), hex("1D B1 01 00 1D B3 00 07 00 1D B8 01 01 01"));
    QStringList lines = statusLines(*window);
    // A slip-table check is sent at once: the image may arrive, whole, while
    // the status reply is awaited.
    const qsizetype imageStatus = lines.indexOf("Image Status: 0");
    EXPECT_GT(imageStatus, 1);
    EXPECT_GT(lines.indexOf("Ethernet Complete"), imageStatus);
    EXPECT_EQ(lines.removeAll("Image Status: 0"), 1);
    EXPECT_EQ(lines.removeAll("Ethernet Complete"), 1);
    EXPECT_EQ(lines,
              (QStringList{"Scanning...", serverLine(), "Command Status: 0", "Image Display Complete"}));
    EXPECT_TRUE(scanFile() == scan.image);
    EXPECT_EQ(window->shownScan().lSideCount, 2);
    EXPECT_EQ(window->findChild<QLineEdit *>("txtMicr")->text().toStdString(), micrLine);
    EXPECT_FALSE(windowButton(*window, "cmdDisplayImage")->isEnabled());
    EXPECT_TRUE(windowButton(*window, "btnScanAndDisplay")->isEnabled());
}

TEST_F(ScanAgainstVirtualPrinter, FrontFeedBothSidesAsksForTheImageWithoutMicrText)
{
    sim::ScanScript scan = script();
    scan.imageStatus = 0x01;
    shared->printer->setScan(scan);
    window->findChild<QRadioButton *>("optFront")->setChecked(true);
    window->findChild<QRadioButton *>("optGetBoth")->setChecked(true);
    windowButton(*window, "btnScanAndDisplay")->click();

    EXPECT_EQ(shared->printer->received(), hex("1D B1 01 00 1D B3 00 07 00 1D B8 01 02 00 1D BA 02"));
    EXPECT_EQ(statusLines(*window),
              (QStringList{"Scanning...", serverLine(), "Command Status: 0", "Image Status: 1",
                           "Ethernet Complete", "Image Display Complete"}));
    EXPECT_TRUE(scanFile() == scan.image);
    EXPECT_TRUE(window->findChild<QLineEdit *>("txtMicr")->text().isEmpty());
    EXPECT_TRUE(windowButton(*window, "cmdDisplayImage")->isEnabled());
}

class ImageServerAgainstVirtualPrinter : public ::testing::Test
{
protected:
    ImageServerAgainstVirtualPrinter()
    {
        sim::PrinterOptions options;
        options.rules = {};
        options.stopAfter = 60s;
        printer = std::make_unique<sim::VirtualPrinter>(options);
        printer->start();
    }
    sim::ScanScript push(const Bytes &image, const std::string &from) const
    {
        sim::ScanScript scan;
        scan.image = image;
        scan.imagePort = server.port();
        scan.sourceAddress = from;
        scan.imageStatus = 0x02;
        return scan;
    }
    bool waitFor(const std::function<bool()> &condition)
    {
        return zel::testing::waitUntil(pump, condition, Milliseconds{10000});
    }

    QtEventPump pump;
    StatusLines lines;
    ImageServerLimits limits{0, 4096, Milliseconds{30000}};
    ImageServer server{lines, limits};
    std::unique_ptr<sim::VirtualPrinter> printer;
};

TEST_F(ImageServerAgainstVirtualPrinter, OnlyThePrintersAddressIsAccepted)
{
    ASSERT_TRUE(server.StartImageServer("127.0.0.1"));
    const Bytes image = twoSidedCheck().substr(0, 3000);
    printer->pushImage(push(image, "127.0.0.2"));
    ASSERT_TRUE(waitFor([&] { return lines.lines.size() >= 2; }));
    EXPECT_EQ(lines.lines[1], "Image connection from 127.0.0.2 refused");
    EXPECT_EQ(server.state(), ImageServer::State::Listening);

    printer->pushImage(push(image, "127.0.0.1"));
    ASSERT_TRUE(waitFor([&] { return server.transferEnded(); }));
    EXPECT_EQ(server.state(), ImageServer::State::Done);
    EXPECT_TRUE(server.ImageBuffer() == image);
    EXPECT_EQ(lines.lines,
              (std::vector<std::string>{"Server started, listening on " + std::to_string(server.port()),
                                        "Image connection from 127.0.0.2 refused", "Image Status: 2",
                                        "Ethernet Complete"}));
}

TEST_F(ImageServerAgainstVirtualPrinter, TransferOverTheCapIsCutAndReported)
{
    ASSERT_TRUE(server.StartImageServer("127.0.0.1"));
    printer->pushImage(push(Bytes(4097, 'x'), "127.0.0.1"));
    ASSERT_TRUE(waitFor([&] { return server.transferEnded(); }));
    EXPECT_EQ(server.state(), ImageServer::State::Failed);
    EXPECT_TRUE(server.ImageBuffer().empty());
    EXPECT_EQ(lines.lines.back(), "Image transfer over 4096 bytes cut");

    // Exactly the cap is a whole transfer; the server listens anew on the same port.
    lines.lines.clear();
    ASSERT_TRUE(server.StartImageServer("127.0.0.1"));
    printer->pushImage(push(Bytes(4096, 'y'), "127.0.0.1"));
    ASSERT_TRUE(waitFor([&] { return server.transferEnded(); }));
    EXPECT_EQ(server.state(), ImageServer::State::Done);
    EXPECT_EQ(server.ImageBuffer().size(), 4096u);
}

TEST_F(ImageServerAgainstVirtualPrinter, APortInUseIsListedAndFails)
{
    ASSERT_TRUE(server.StartImageServer("127.0.0.1"));
    StatusLines otherLines;
    ImageServer other(otherLines, ImageServerLimits{server.port(), 4096, Milliseconds{30000}});
    EXPECT_FALSE(other.StartImageServer("127.0.0.1"));
    EXPECT_EQ(other.state(), ImageServer::State::Failed);
    ASSERT_EQ(otherLines.lines.size(), 2u);
    EXPECT_EQ(otherLines.lines[1], "Shutting down");
}

} // namespace
} // namespace zel::imaging
