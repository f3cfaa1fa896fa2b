// The scan when the virtual printer leaves the command link while the scan
// waits for its status reply: it closes or resets the TCP connection (comm
// mode 3), or hangs up the serial line (mode 2). The scan ends at once with
// its error lines naming the lost connection, no connection is made behind
// its back, and after Comm Setup the next scan runs to its end.
#include "bmp_builder.h"
#include "imaging/scan_sequence.h"
#include "link/link_error.h"
#include "link/serial_transport.h"
#include "link/tcp_client.h"
#include "recording_scan_view.h"
#include "scan_window_fixture.h"
#include "shell/tcp_window_rig.h"
#include "sim/virtual_printer.h"
#include "support/fake_transport.h"
#include "support/link_fakes.h"
#include "support/real_time_services.h"
#include "tiff_builder.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace zel::imaging {
namespace {

using namespace std::chrono_literals;

struct Leaving
{
    const char *name;
    const char *ending;
    CommMode mode;
};

const Leaving leavings[] = {
    {"TcpClose", "close", CommMode::Ethernet},
    {"TcpReset", "reset", CommMode::Ethernet},
    {"SerialHangUp", "hang up", CommMode::SerialWithEthernet},
};

void PrintTo(const Leaving &leaving, std::ostream *out)
{
    *out << leaving.name;
}

sim::PrinterOptions printerLeavingAtTheScan(const Leaving &leaving)
{
    sim::PrinterOptions options;
    options.pseudoTerminal = true;
    options.rules = sim::parseRules(std::string("on 1D B8 01 silent then ") + leaving.ending);
    options.stopAfter = 120s;
    return options;
}

// The scan on the printer's TCP connection or serial line ("Com 6"), in real
// time; only the TCP client's 5 s connection wait runs in virtual time.
struct LostScanRig
{
    explicit LostScanRig(const Leaving &leaving) : printer(printerLeavingAtTheScan(leaving))
    {
        printer.start();
        iCommMode = leaving.mode;
        settings.sIPAddress = "127.0.0.1";
        settings.lTcpPort = printer.tcpPort();
        settings.lCommPort = 6;
        connectPump.settled = [this] { return tcp.State() == SocketState::Connected; };
        tcp.setResetHandler([this] { link.ReconnectAfterReset(); });
        commSetup(leaving.mode);
        // Both modes connect to the printer's TCP port (mode 2 only to prove it).
        printer.waitForEvent(sim::PrinterEvent::Kind::Connected, 5s);
    }

    void commSetup(CommMode mode)
    {
        qputenv("ZELDEMO_COM6", QByteArray::fromStdString(printer.pseudoTerminalPath()));
        services.chooser.pick(mode);
        link.OpenComm();
    }

    std::size_t connections() const { return printer.recording().count(sim::PrinterEvent::Kind::Connected); }

    sim::VirtualPrinter printer;
    CommMode iCommMode = CommMode::Ethernet;
    ConnectionSettings settings;
    zel::testing::VirtualClock connectClock;
    zel::testing::LoopbackPump connectPump{connectClock};
    zel::testing::RealTimeServices services;
    SerialTransport serial;
    TcpClient tcp{connectClock, connectPump, services.prompter};
    zel::testing::FakeTransport usb;
    PrinterLink link{iCommMode, settings, services.services(), LinkTransports{serial, tcp, usb}};
    zel::test::TempFolder temporary;
    testing::RecordingScanView view;
    ScanSequence sequence{ScanSetup{link, ImageFolder(temporary.path() / "data"), nullptr,
                                    ImageServerLimits{0}, ScanTimings{25000, 1}},
                          view};
};

class ScanLostLink : public ::testing::TestWithParam<Leaving>
{
};

TEST_P(ScanLostLink, EndsTheScanAtOnceAndTheNextScanWorksAfterCommSetup)
{
    const Leaving &leaving = GetParam();
    LostScanRig rig(leaving);
    const std::size_t connectionsBefore = rig.connections();

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(rig.sequence.run(ScanSource::SlipTable, ScanSides::Face), ScanSequence::End::Error);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "the status wait ran on after the loss";

    const std::optional<std::string> lost = rig.link.lostConnection();
    ASSERT_TRUE(lost);
    const std::vector<std::string> &lines = rig.view.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Error:  57, Connection lost (" + *lost + ")"), 1)
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(rig.view.scanEnabled);
    rig.link.letEventsRun();
    rig.link.letEventsRun();
    EXPECT_EQ(rig.connections(), connectionsBefore) << "a connection was made behind the scan's back";
    EXPECT_TRUE(rig.services.prompter.shown.empty());

    sim::ScanScript scan;
    imaging::testing::TiffBuilder builder;
    imaging::testing::TiffPage page;
    page.width = 16;
    page.length = 8;
    page.pixels = imaging::testing::patternPixels(16, 8, 1);
    builder.page(page);
    scan.image = builder.build();
    rig.printer.setRules({});
    rig.view.serverListens = [&](std::uint16_t port) {
        scan.imagePort = port;
        rig.printer.setScan(scan);
    };
    if (leaving.mode == CommMode::SerialWithEthernet)
        rig.printer.reopenSerial();
    rig.commSetup(leaving.mode);
    EXPECT_EQ(rig.sequence.run(ScanSource::SlipTable, ScanSides::Face), ScanSequence::End::Displayed)
        << ::testing::PrintToString(rig.view.lines());
}

INSTANTIATE_TEST_SUITE_P(Faults, ScanLostLink, ::testing::ValuesIn(leavings),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace zel::imaging
