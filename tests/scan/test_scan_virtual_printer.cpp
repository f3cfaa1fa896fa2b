// The scan over loopback against the virtual printer, without a window: the
// command link is a real TCP connection, the image comes to the image server
// on its own connection.
#include "bmp_builder.h"
#include "imaging/scan_sequence.h"
#include "link/tcp_client.h"
#include "recording_scan_view.h"
#include "scan_window_fixture.h"
#include "sim/virtual_printer.h"
#include "support/fake_transport.h"
#include "support/real_time_services.h"
#include "support/wait_until.h"
#include "tiff_builder.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <future>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zel::imaging {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Runs the scan sequence and the image server against a live virtual printer over loopback. In the
// first suite every test arms the printer's scan script, and then arms it again from the view's
// serverListens hook once the image server's port is known, so the printer pushes the image to
// that port. The tests check the bytes the printer received, the status lines, the written scan
// file and the view's state. The second suite drives an ImageServer directly, with a 4096-byte
// cap, and has the printer push images from chosen source addresses to test refusals, resets, the
// cap and the closed port.
const std::string micrLine = "A021000021A 12345678C 0101";

// Builds a two-page TIFF of 64 x 24 pixels per page, each page carrying micrLine; seeds 1 and 2
// give the pages different patterns, and the slip-table test expects lSideCount 2 from it.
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
// TCP link takes its full connection wait. The scan runs without a window.
class ScanAgainstVirtualPrinter : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Shared lives on the heap from here until TearDownTestSuite, and each fixture constructor
        // and sequence dereferences it, so it must be set before any test object is built.
        shared = new Shared;
        sim::PrinterOptions options;
        options.rules = {};
        options.stopAfter = 300s;
        shared->printer = std::make_unique<sim::VirtualPrinter>(options);
        shared->printer->start();
        shared->settings.sIPAddress = "127.0.0.1";
        shared->settings.lTcpPort = shared->printer->tcpPort();
        // The settings are filled in only after Shared is built, so the printer's port is known
        // before InitComm opens the command connection.
        shared->tcp.InitComm(shared->settings);
    }
    static void TearDownTestSuite()
    {
        delete shared;
        shared = nullptr;
    }

    // Clears the recording so that received() holds only the bytes this test sends to the shared
    // printer.
    ScanAgainstVirtualPrinter() { shared->printer->clearRecording(); }

    ScanSequence::End scan(ScanSource source, ScanSides sides) { return sequence.run(source, sides); }
    // The printer's scan, its image pushed to the port the image server takes.
    void setScan(sim::ScanScript scan)
    {
        // Arms the script at once, without an image port, so a reply is ready even before the
        // server listens.
        shared->printer->setScan(scan);
        // The lambda keeps its own copy of the script, hence mutable; it stores the port for
        // serverLine() and arms the printer again, now aimed at that port.
        view.serverListens = [this, scan](std::uint16_t port) mutable {
            imagePort = port;
            scan.imagePort = port;
            shared->printer->setScan(scan);
        };
    }
    sim::ScanScript script() const
    {
        sim::ScanScript scan;
        scan.image = twoSidedCheck();
        // Sends the image in 1000-byte chunks rather than in one write.
        scan.chunkSize = 1000;
        return scan;
    }
    Bytes scanFile() const { return zel::test::readFile(images.scanFile()); }
    std::string serverLine() const { return "Server started, listening on " + std::to_string(imagePort); }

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
    };
    static inline Shared *shared = nullptr;

    zel::test::TempFolder temporary;
    const ImageFolder images{temporary.path() / "data"};
    testing::RecordingScanView view;
    std::uint16_t imagePort = 0;
    // ImageServerLimits{0} gives the server port 0, so its port is known only through
    // serverListens.
    ScanSequence sequence{
        ScanSetup{shared->link, images, nullptr, ImageServerLimits{0}, ScanTimings{25000, 1}}, view};
};

TEST_F(ScanAgainstVirtualPrinter, SlipTableFaceScanShowsTheCheckAndItsMicrLine)
{
    const sim::ScanScript scan = script();
    setScan(scan);
    EXPECT_EQ(this->scan(ScanSource::SlipTable, ScanSides::Face), ScanSequence::End::Displayed);

    EXPECT_EQ(shared->printer->received(), hex("1D B1 01 00 1D B3 00 07 00 1D B8 01 01 01"));
    std::vector<std::string> lines = view.lines();
    // A slip-table check is sent at once: the image may arrive, whole, while
    // the status reply is awaited.
    const auto imageStatus = std::find(lines.begin(), lines.end(), "Image Status: 0");
    ASSERT_NE(imageStatus, lines.end());
    // An index above 1 places "Image Status: 0" after both "Scanning..." and the server line; the
    // two lines whose place varies are then erased so the remaining order can be compared exactly.
    EXPECT_GT(imageStatus - lines.begin(), 1);
    EXPECT_NE(std::find(imageStatus, lines.end(), "Ethernet Complete"), lines.end());
    EXPECT_EQ(std::erase(lines, "Image Status: 0"), 1u);
    EXPECT_EQ(std::erase(lines, "Ethernet Complete"), 1u);
    EXPECT_EQ(lines, (Lines{"Scanning...", serverLine(), "Command Status: 0", "Image Display Complete"}));
    EXPECT_TRUE(scanFile() == scan.image);
    EXPECT_EQ(view.shown.lSideCount, 2);
    EXPECT_EQ(view.shown.sImageFile, "temp 1.bmp");
    EXPECT_EQ(view.micr, micrLine);
    EXPECT_FALSE(view.otherSideEnabled);
    EXPECT_TRUE(view.scanEnabled);
    EXPECT_EQ(view.mainButtonEnabled, 1);
}

TEST_F(ScanAgainstVirtualPrinter, FrontFeedBothSidesAsksForTheImageWithoutMicrText)
{
    sim::ScanScript scan = script();
    // Status 0x01 is listed as "Image Status: 1", and with both sides scanned the other-side
    // control must end enabled.
    scan.imageStatus = 0x01;
    setScan(scan);
    EXPECT_EQ(this->scan(ScanSource::Front, ScanSides::Both), ScanSequence::End::Displayed);

    // Unlike the slip-table scan, the front feed also sends 1D BA 02, and the start command's last
    // byte differs for ScanSides::Both.
    EXPECT_EQ(shared->printer->received(), hex("1D B1 01 00 1D B3 00 07 00 1D B8 01 02 00 1D BA 02"));
    EXPECT_EQ(view.lines(), (Lines{"Scanning...", serverLine(), "Command Status: 0", "Image Status: 1",
                                   "Ethernet Complete", "Image Display Complete"}));
    EXPECT_TRUE(scanFile() == scan.image);
    EXPECT_EQ(view.micr, "");
    EXPECT_TRUE(view.otherSideEnabled);
}

TEST_F(ScanAgainstVirtualPrinter, AResetImageConnectionIsListedAndThePrinterClearedAtOnce)
{
    // Reset before the image server has taken the connection, and in the
    // middle of an image larger than the socket buffers.
    for (std::size_t resetAfter : {std::size_t{0}, std::size_t{3} << 20}) {
        SCOPED_TRACE(resetAfter);
        shared->printer->clearRecording();
        sim::ScanScript scan = script();
        scan.image = Bytes(4 << 20, 'x');
        scan.chunkSize = 0;
        scan.resetImageAfter = resetAfter;
        setScan(scan);
        EXPECT_EQ(this->scan(ScanSource::Front, ScanSides::Face), ScanSequence::End::Failed);

        std::vector<std::string> lines = view.lines();
        // Whether the image status was listed before the reset is not checked, so that line is
        // removed either way.
        std::erase(lines, "Image Status: 0");
        EXPECT_EQ(lines, (Lines{"Scanning...", serverLine(), "Command Status: 0", "Connection reset by peer",
                                "Shutting down", "Clearing Printer"}));
        // 26 bytes: 17 scan command bytes (4 + 5 + 5 + 3) and then the three 3-byte clearing
        // requests.
        ASSERT_TRUE(shared->printer->waitForReceived(26, 5000ms));
        const sim::Recording recording = shared->printer->recording();
        EXPECT_EQ(recording.receivedBytes(),
                  hex("1D B1 01 00 1D B3 00 07 00 1D B8 01 02 02 1D BA 02 10 05 02 10 05 03 10 05 06"));
        const auto reset =
            std::find_if(recording.events.begin(), recording.events.end(), [](const auto &event) {
                return event.kind == sim::PrinterEvent::Kind::ResetByPrinter;
            });
        ASSERT_NE(reset, recording.events.end());
        // The last write, the final clearing request, must follow the printer's reset event by
        // less than a second.
        EXPECT_LT(recording.received.back().at - reset->at, 1s) << "the recovery comes at once";
        EXPECT_EQ(view.shown.sImageFile, "");
    }
}

class ImageServerAgainstVirtualPrinter : public ::testing::Test
{
protected:
    // Each test in this suite gets its own printer, which stops after 60 s.
    ImageServerAgainstVirtualPrinter()
    {
        sim::PrinterOptions options;
        options.rules = {};
        options.stopAfter = 60s;
        printer = std::make_unique<sim::VirtualPrinter>(options);
        printer->start();
    }
    // Builds a script that pushes `image` to this server's port from address `from`; image status
    // 0x02 shows up as "Image Status: 2".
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
    // Port 0 and a 4096-byte cap on a transfer; the cap test relies on that second value.
    ImageServerLimits limits{0, 4096, Milliseconds{30000}};
    ImageServer server{lines, limits};
    std::unique_ptr<sim::VirtualPrinter> printer;
};

TEST_F(ImageServerAgainstVirtualPrinter, OnlyThePrintersAddressIsAccepted)
{
    // StartImageServer returns an optional error, so an empty result means the server listens.
    ASSERT_FALSE(server.StartImageServer("127.0.0.1"));
    const Bytes image = twoSidedCheck().substr(0, 3000);
    printer->pushImage(push(image, "127.0.0.2"));
    ASSERT_TRUE(waitFor([&] { return lines.lines.size() >= 2; }));
    EXPECT_EQ(lines.lines[1], "Image connection from 127.0.0.2 refused");
    // A refused connection leaves the server listening for the printer's own address.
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

TEST_F(ImageServerAgainstVirtualPrinter, AFloodOfForeignConnectionsAddsOneLineForEachOfAFewAddresses)
{
    ASSERT_FALSE(server.StartImageServer("127.0.0.1"));
    const Bytes image = twoSidedCheck().substr(0, 3000);
    const auto refusedFrom = [&](const std::string &line) {
        return waitFor(
            [&] { return std::find(lines.lines.begin(), lines.lines.end(), line) != lines.lines.end(); });
    };
    // Fifty connections from one address are listed as a single counted line, not fifty lines.
    for (int i = 0; i < 50; ++i)
        printer->pushImage(push(image, "127.0.0.2"));
    ASSERT_TRUE(refusedFrom("Image connection from 127.0.0.2 refused 50 times"));
    // Hosts 3 to 11 are nine addresses: 3 to 9 get one line each, and the last two, 10 and 11, are
    // counted together in the "other addresses" line.
    for (int host = 3; host <= 11; ++host)
        printer->pushImage(push(image, "127.0.0." + std::to_string(host)));
    ASSERT_TRUE(refusedFrom("Image connections from other addresses refused 2 times"));
    EXPECT_EQ(server.state(), ImageServer::State::Listening);

    printer->pushImage(push(image, "127.0.0.1"));
    ASSERT_TRUE(waitFor([&] { return server.transferEnded(); }));
    EXPECT_TRUE(server.ImageBuffer() == image);
    std::vector<std::string> expected{"Server started, listening on " + std::to_string(server.port()),
                                      "Image connection from 127.0.0.2 refused 50 times"};
    for (int host = 3; host <= 9; ++host)
        expected.push_back("Image connection from 127.0.0." + std::to_string(host) + " refused");
    expected.push_back("Image connections from other addresses refused 2 times");
    expected.push_back("Image Status: 2");
    expected.push_back("Ethernet Complete");
    EXPECT_EQ(lines.lines, expected);
}

TEST_F(ImageServerAgainstVirtualPrinter, AConnectionResetBeforeItIsTakenFailsTheTransfer)
{
    ASSERT_FALSE(server.StartImageServer("127.0.0.1"));
    sim::ScanScript scan = push(Bytes(100, 'x'), "127.0.0.1");
    scan.resetImageAfter = 0;
    printer->pushImage(scan);
    // No event runs meanwhile, so the server meets the connection only after the reset.
    auto reset = std::async(std::launch::async, [&] {
        return printer->waitForEvent(sim::PrinterEvent::Kind::ResetByPrinter, Milliseconds{10000});
    });
    ASSERT_TRUE(reset.get());
    ASSERT_TRUE(waitFor([&] { return server.transferEnded(); }));
    EXPECT_EQ(server.state(), ImageServer::State::Failed);
    EXPECT_EQ(lines.lines,
              (std::vector<std::string>{"Server started, listening on " + std::to_string(server.port()),
                                        "Connection reset by peer", "Shutting down"}));
}

TEST_F(ImageServerAgainstVirtualPrinter, TransferOverTheCapIsCutAndReported)
{
    ASSERT_FALSE(server.StartImageServer("127.0.0.1"));
    // 4097 bytes is one over the cap: the transfer fails and the buffer is left empty.
    printer->pushImage(push(Bytes(4097, 'x'), "127.0.0.1"));
    ASSERT_TRUE(waitFor([&] { return server.transferEnded(); }));
    EXPECT_EQ(server.state(), ImageServer::State::Failed);
    EXPECT_TRUE(server.ImageBuffer().empty());
    EXPECT_EQ(lines.lines.back(), "Image transfer over 4096 bytes cut");

    // Exactly the cap is a whole transfer; the server listens anew on the same port.
    lines.lines.clear();
    ASSERT_FALSE(server.StartImageServer("127.0.0.1"));
    printer->pushImage(push(Bytes(4096, 'y'), "127.0.0.1"));
    ASSERT_TRUE(waitFor([&] { return server.transferEnded(); }));
    EXPECT_EQ(server.state(), ImageServer::State::Done);
    EXPECT_EQ(server.ImageBuffer().size(), 4096u);
}

TEST_F(ImageServerAgainstVirtualPrinter, EachTransferKeepsOnlyItsOwnImage)
{
    // Two good transfers, the first image not taken by a scan.
    for (const Bytes &image : {Bytes(3000, 'a'), Bytes(1000, 'b')}) {
        ASSERT_FALSE(server.StartImageServer("127.0.0.1"));
        printer->pushImage(push(image, "127.0.0.1"));
        ASSERT_TRUE(waitFor([&] { return server.transferEnded(); }));
        EXPECT_EQ(server.state(), ImageServer::State::Done);
        EXPECT_TRUE(server.ImageBuffer() == image) << server.ImageBuffer().size() << " bytes";
    }
}

TEST_F(ImageServerAgainstVirtualPrinter, NoOneElseCanConnectOnceThePrintersConnectionIsTaken)
{
    ASSERT_FALSE(server.StartImageServer("127.0.0.1"));
    sim::ScanScript held = push(Bytes(100, 'x'), "127.0.0.1");
    // The printer keeps the connection open, so the server stays in Receiving after the 100 bytes.
    held.closeImageConnection = false;
    printer->pushImage(held);
    ASSERT_TRUE(waitFor([&] { return server.ImageBuffer().size() == 100; }));
    EXPECT_EQ(server.state(), ImageServer::State::Receiving);

    // A raw probe to the server's port on loopback: refusal shows the listening socket was closed
    // once the printer's connection was taken.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(server.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int connected = ::connect(probe, reinterpret_cast<sockaddr *>(&address), sizeof address);
    const int error = errno;
    ::close(probe);
    EXPECT_NE(connected, 0);
    EXPECT_EQ(error, ECONNREFUSED) << "the port no longer listens";
    // Lets pending events run so that any line the probe caused would appear before the lines are
    // compared.
    pump.letEventsRun();
    EXPECT_EQ(lines.lines,
              (std::vector<std::string>{"Server started, listening on " + std::to_string(server.port()),
                                        "Image Status: 2"}));
}

TEST_F(ImageServerAgainstVirtualPrinter, APortInUseIsTheErrorItReturns)
{
    ASSERT_FALSE(server.StartImageServer("127.0.0.1"));
    StatusLines otherLines;
    // The second server asks for the first server's port by number, so its start must fail with
    // the error number 10048.
    ImageServer other(otherLines, ImageServerLimits{server.port(), 4096, Milliseconds{30000}});
    const std::optional<RunTimeError> failure = other.StartImageServer("127.0.0.1");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->number, 10048);
    EXPECT_FALSE(failure->description.empty());
    EXPECT_EQ(other.state(), ImageServer::State::Closed);
    EXPECT_TRUE(otherLines.lines.empty()) << "the scan lists it";
}

} // namespace
} // namespace zel::imaging
