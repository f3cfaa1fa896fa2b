// The check scan as the virtual printer plays it: the status reply on the
// command link and the image, over the image connection or the command link.
#include "loopback_sockets.h"
#include "sim/virtual_printer.h"

#include <gtest/gtest.h>

namespace zel::sim {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackClient;
using testing::LoopbackServer;

Bytes b(std::string_view notation)
{
    return parseBytes(notation);
}

// A stand-in for a TIFF file with every byte value in it.
Bytes sampleImage(std::size_t size)
{
    // Eight header bytes come first. Because 7 is odd, (i * 7) mod 256 runs through all 256 values
    // over any 256 consecutive i, so every byte value appears once size reaches 264.
    Bytes image = b("49 49 2A 00 08 00 00 00");
    for (std::size_t i = image.size(); i < size; ++i)
        image.push_back(static_cast<char>((i * 7) & 0xFF));
    return image;
}

// No rules are set, so only the scan script answers. stopAfter bounds the printer's run. The
// printer is started before the client connects to its TCP port, and the client is destroyed
// before the printer.
struct ScanFixture
{
    explicit ScanFixture(ScanScript scan)
    {
        PrinterOptions options;
        options.rules = {};
        options.scan = std::move(scan);
        options.stopAfter = 30s;
        printer = std::make_unique<VirtualPrinter>(options);
        printer->start();
        client = std::make_unique<LoopbackClient>(printer->tcpPort());
    }
    std::unique_ptr<VirtualPrinter> printer;
    std::unique_ptr<LoopbackClient> client;
};

TEST(VirtualPrinterScan, SlipTableScanPushesHeaderAndFileToTheImageServerAndCloses)
{
    LoopbackServer server;
    ScanScript scan;
    // 70000 = 17 × 4096 + 368, so the image does not divide evenly by the chunk size.
    scan.image = sampleImage(70000);
    scan.imageStatus = 0x01;
    scan.imagePort = server.port();
    scan.chunkSize = 4096;
    ScanFixture fixture(scan);

    // The three commands go out as separate writes. The 5-byte reply carries the scan status at
    // byte 3, which is 00 because scan.status is not set here.
    fixture.client->send(b("1D B1 01 00"));
    fixture.client->send(b("1D B3 00 07 00"));
    fixture.client->send(b("1D B8 01 01 01"));
    const Bytes reply = fixture.client->receive(5);
    ASSERT_EQ(reply.size(), 5u);
    EXPECT_EQ(static_cast<std::uint8_t>(reply[3]), 0x00);

    EXPECT_EQ(server.accept(5000ms), "127.0.0.1");
    bool closed = false;
    const Bytes pushed = server.readUntilClose(5000ms, closed);
    EXPECT_TRUE(closed);
    // The pushed data is a 14-byte header followed by the whole image, with imageStatus at byte 3
    // of the header.
    ASSERT_EQ(pushed.size(), 14 + scan.image.size());
    EXPECT_EQ(static_cast<std::uint8_t>(pushed[3]), 0x01);
    EXPECT_EQ(pushed.substr(14), scan.image);
    EXPECT_TRUE(fixture.printer->waitForEvent(PrinterEvent::Kind::ImageSent, 5s));
}

TEST(VirtualPrinterScan, FrontFedCheckWaitsForGsBa02)
{
    LoopbackServer server;
    ScanScript scan;
    scan.image = sampleImage(100);
    scan.imagePort = server.port();
    ScanFixture fixture(scan);

    // This setup differs from the slip-table test only in the last two parameters of GS B8, and
    // all the commands go in one write.
    fixture.client->send(b("1D B1 01 00 1D B3 00 07 00 1D B8 01 02 02"));
    ASSERT_EQ(fixture.client->receive(5).size(), 5u);
    // No connection before GS BA 02: the image server sees nobody.
    EXPECT_EQ(server.accept(100ms), "");

    fixture.client->send(b("1D BA 02"));
    EXPECT_EQ(server.accept(5000ms), "127.0.0.1");
    bool closed = false;
    EXPECT_EQ(server.readUntilClose(5000ms, closed).substr(14), scan.image);
    EXPECT_TRUE(closed);
}

TEST(VirtualPrinterScan, ConnectsFromTheScriptedLoopbackSource)
{
    LoopbackServer server;
    ScanScript scan;
    scan.image = sampleImage(20);
    scan.imagePort = server.port();
    scan.sourceAddress = "127.0.0.2";
    ScanFixture fixture(scan);

    fixture.printer->pushImage(scan);
    EXPECT_EQ(server.accept(5000ms), "127.0.0.2");
}

TEST(VirtualPrinterScan, UsbStyleReplyCarriesTheLengthAndTheImageFollowsOnTheCommandLink)
{
    ScanScript scan;
    // No imagePort is set, so the image comes back over the command link after the 14-byte reply.
    scan.image = sampleImage(635904);
    ScanFixture fixture(scan);

    fixture.client->send(b("1D B1 00 00 1D B3 00 07 00 1D B8 01 01 01"));
    const Bytes reply = fixture.client->receive(14);
    ASSERT_EQ(reply.size(), 14u);
    EXPECT_EQ(static_cast<std::uint8_t>(reply[3]), 0x00);
    // 635904 = 0009B400, least significant byte first.
    EXPECT_EQ(reply.substr(10), b("00 B4 09 00"));
    const Bytes image = fixture.client->receive(scan.image.size());
    EXPECT_EQ(image.size(), scan.image.size());
    // EXPECT_TRUE is used instead of EXPECT_EQ, so a failure does not print two 635904-byte
    // values.
    EXPECT_TRUE(image == scan.image);
}

TEST(VirtualPrinterScan, FailedStatusSendsNoImage)
{
    LoopbackServer server;
    ScanScript scan;
    // The status 1F must appear at byte 3 of the reply, and no image connection may follow it.
    scan.status = 0x1F;
    scan.image = sampleImage(100);
    scan.imagePort = server.port();
    ScanFixture fixture(scan);

    fixture.client->send(b("1D B1 01 00 1D B8 01 01 01"));
    const Bytes reply = fixture.client->receive(5);
    ASSERT_EQ(reply.size(), 5u);
    EXPECT_EQ(static_cast<std::uint8_t>(reply[3]), 0x1F);
    EXPECT_EQ(server.accept(100ms), "");
}

TEST(VirtualPrinterScan, ARuleForTheStartScanTakesThePlaceOfTheScript)
{
    LoopbackServer server;
    ScanScript scan;
    scan.image = sampleImage(100);
    scan.imagePort = server.port();
    ScanFixture fixture(scan);
    // The second rule's answer 42 arrives as the first byte, so GS B8 produced neither a reply nor
    // a push before it.
    fixture.printer->addRule(parseRules("on 1D B8 silent").front());
    fixture.printer->addRule(parseRules("on 1B 76 send 42").front());

    fixture.client->send(b("1D B1 01 00 1D B8 01 01 01 1B 76"));
    EXPECT_EQ(fixture.client->receive(1), b("42"));
    EXPECT_EQ(server.accept(100ms), "");
}

TEST(VirtualPrinterScan, NeverConnectsBeyondLoopback)
{
    const std::pair<const char *, const char *> addresses[] = {
        {"192.0.2.1", ""},
        {"127.0.0.1", "10.0.0.2"},
        {"::1", "127.0.0.1"},
    };
    // Recording is cleared before each push so that has() sees only this push's events. The
    // recording is read right after pushImage, so the outcome must already be recorded when
    // pushImage returns.
    VirtualPrinter printer;
    printer.start();
    for (const auto &[host, source] : addresses) {
        ScanScript scan;
        scan.image = sampleImage(10);
        scan.imageHost = host;
        scan.sourceAddress = source;
        printer.clearRecording();
        printer.pushImage(scan);
        const Recording recording = printer.recording();
        EXPECT_TRUE(recording.has(PrinterEvent::Kind::ImageFailed)) << host << " from " << source;
        EXPECT_FALSE(recording.has(PrinterEvent::Kind::ImageConnected));
    }
}

} // namespace
} // namespace zel::sim
