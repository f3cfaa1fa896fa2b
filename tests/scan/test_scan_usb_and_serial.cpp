// The scan end to end, without a window, over the two other command links:
// in comm mode 4 the USB port control, created by class id, reads status and
// image from the virtual printer's fake USB node; in comm mode 2 the status
// comes over a pseudo-terminal standing in for the serial port and the image
// over the image server.
#include "bmp_builder.h"
#include "com/apartment.h"
#include "com/message_box.h"
#include "imaging/scan_sequence.h"
#include "link/com_host.h"
#include "link/program_link.h"
#include "link/serial_transport.h"
#include "link/tcp_client.h"
#include "recording_scan_view.h"
#include "scan_window_fixture.h"
#include "support/fake_transport.h"
#include "support/real_time_services.h"
#include "support/wait_until.h"
#include "tiff_builder.h"
#include "usbctl/usb_printer_fixture.h"

#include <gtest/gtest.h>

namespace zel::imaging {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

const std::string micrLine = "A021000021A 12345678C 0101";

// A one-page check padded at its end to `size` bytes: readers follow the
// offsets inside the file and never look at the padding.
Bytes checkOfSize(std::size_t size)
{
    imaging::testing::TiffPage page;
    page.width = 1024;
    page.length = 620;
    page.pixels = imaging::testing::patternPixels(page.width, page.length, 3);
    page.micr = micrLine;
    Bytes file = imaging::testing::TiffBuilder().page(page).build();
    EXPECT_LE(file.size(), size);
    file.resize(size, '\0');
    return file;
}

ScanSetup scanSetup(PrinterLink &link, const zel::test::TempFolder &temporary)
{
    return ScanSetup{link, ImageFolder(temporary.path() / "data"), nullptr, ImageServerLimits{0},
                     ScanTimings{25000, 1}};
}

// The program's link in comm mode 4 over the control hosted as the program
// hosts it, against the printer on a fake node.
struct Mode4ScanRig : zel::test::PrinterOnFakeNode
{
    Mode4ScanRig() : PrinterOnFakeNode({}) { services.chooser.pick(CommMode::Usb); }
    ~Mode4ScanRig()
    {
        com::setMessageBoxHandler({});
        com::leaveApartment();
    }

    zel::testing::RealTimeServices services;
    CommMode mode = CommMode::SerialOnly;
    ConnectionSettings settings;
    std::unique_ptr<UsbDispatchControl> usb1 = hostUsb1(services.prompter);
    ProgramLink programLink{mode, settings, services.services(), *usb1};
    PrinterLink &link = programLink.link();
    zel::test::TempFolder temporary;
};

TEST(ScanOverUsb, TakesExactlyTheAnnouncedImageAndLeavesTheRestQueued)
{
    Mode4ScanRig rig;
    rig.link.OpenComm();
    ASSERT_TRUE(rig.usb1->PortOpen());
    ASSERT_EQ(rig.mode, CommMode::Usb);

    constexpr std::size_t announced = 635904;
    const Bytes check = checkOfSize(announced);
    const Bytes surplus = hex("AA BB CC DD EE");
    sim::ScanScript scan;
    scan.image = check + surplus;
    scan.announcedLength = announced;
    scan.chunkSize = 4096;
    rig.printer->setScan(scan);

    testing::RecordingScanView view;
    auto sequence = std::make_unique<ScanSequence>(scanSetup(rig.link, rig.temporary), view);
    EXPECT_EQ(sequence->run(ScanSource::SlipTable, ScanSides::Face), ScanSequence::End::Displayed);

    EXPECT_EQ(rig.printer->received(), hex("1D B1 00 00 1D B3 00 07 00 1D B8 01 01 01"));
    EXPECT_EQ(view.lines(),
              (Lines{"Scanning...", "Command Status: 0", "Image Size =  635904", "Image Display Complete"}));
    EXPECT_TRUE(zel::test::readFile(ImageFolder(rig.temporary.path() / "data").scanFile()) == check);
    EXPECT_EQ(view.micr, micrLine);
    EXPECT_EQ(view.shown.sImageFile, "temp 1.bmp");
    EXPECT_TRUE(view.scanEnabled);
    EXPECT_EQ(view.mainButtonEnabled, 1);

    ASSERT_TRUE(zel::testing::waitUntil(
        rig.services.pump, [&] { return rig.link.InputDataLen() >= std::int32_t(surplus.size()); }, 10000ms));
    std::int16_t count = static_cast<std::int16_t>(surplus.size());
    EXPECT_EQ(rig.link.ReadData(count), surplus);
    sequence.reset();
    rig.usb1->setPortOpen(false);
}

// The rest of a stopped image is taken while the program waits for nothing,
// so a queue that fills stops no printer and the next read seldom waits.
TEST(RestOfAStoppedImage, IsTakenInTheBackground)
{
    zel::testing::RealTimeUsbLink rig;
    rig.link.dropRestOfTransfer(10, 30000);
    rig.usb.receive(hex("01 02 03 04 05 06"));
    EXPECT_TRUE(zel::testing::waitUntil(
        rig.services.pump, [&] { return rig.usb.waiting() == 0; }, 10000ms));
    rig.usb.receive(hex("07 08 09 0A AB CD"));
    EXPECT_TRUE(zel::testing::waitUntil(
        rig.services.pump, [&] { return !rig.link.restOfTransferOwed(); }, 10000ms));
    EXPECT_EQ(rig.usb.waiting(), 2u) << "the answer behind the rest stays";
    EXPECT_EQ(rig.usb.callCount("PurgeInComm"), 0);
}

// Comm mode 2: commands and the status reply over the serial port, which
// the pseudo-terminal named for "Com 7" stands in for.
class ScanOverSerial : public ::testing::Test
{
protected:
    ScanOverSerial()
    {
        sim::PrinterOptions options;
        options.rules = {};
        options.pseudoTerminal = true;
        printer = std::make_unique<sim::VirtualPrinter>(options);
        printer->start();
        com7 = std::make_unique<zel::test::ScopedEnvironment>(
            "ZELDEMO_COM7", QString::fromStdString(printer->pseudoTerminalPath()));
        settings.lCommPort = 7;
        settings.sIPAddress = "127.0.0.1";
        settings.lTcpPort = printer->tcpPort();
        services.chooser.pick(CommMode::SerialWithEthernet);
    }

    std::unique_ptr<sim::VirtualPrinter> printer;
    std::unique_ptr<zel::test::ScopedEnvironment> com7;
    zel::testing::RealTimeServices services;
    CommMode mode = CommMode::SerialOnly;
    ConnectionSettings settings;
    zel::testing::FakeTransport usb;
    SerialTransport serial;
    TcpClient tcp{services.clock, services.pump, services.prompter};
    PrinterLink link{mode, settings, services.services(), LinkTransports{serial, tcp, usb}};
    zel::test::TempFolder temporary;
};

TEST_F(ScanOverSerial, FrontFeedStatusComesOverTheSerialPortAndTheImageOverTheServer)
{
    link.OpenComm();
    ASSERT_TRUE(serial.PortOpen());
    ASSERT_TRUE(services.prompter.shown.empty());
    printer->clearRecording();

    sim::ScanScript scan;
    scan.image = checkOfSize(640000);
    scan.chunkSize = 8192;
    testing::RecordingScanView view;
    view.serverListens = [&](std::uint16_t port) {
        scan.imagePort = port;
        printer->setScan(scan);
    };
    ScanSequence sequence(scanSetup(link, temporary), view);
    EXPECT_EQ(sequence.run(ScanSource::Front, ScanSides::Face), ScanSequence::End::Displayed);

    EXPECT_EQ(printer->received(), hex("1D B1 01 00 1D B3 00 07 00 1D B8 01 02 02 1D BA 02"));
    for (const sim::RecordedWrite &write : printer->recording().received)
        EXPECT_EQ(write.link, sim::LinkKind::PseudoTerminal) << toHex(write.bytes);
    EXPECT_EQ(view.lines(),
              (Lines{"Scanning...", "Server started, listening on " + std::to_string(scan.imagePort),
                     "Command Status: 0", "Image Status: 0", "Ethernet Complete", "Image Display Complete"}));
    EXPECT_TRUE(zel::test::readFile(ImageFolder(temporary.path() / "data").scanFile()) == scan.image);
    EXPECT_EQ(view.micr, "");
    EXPECT_EQ(view.mainButtonEnabled, 1);
    link.CloseComm();
}

} // namespace
} // namespace zel::imaging
