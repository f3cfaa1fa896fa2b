// The report against the virtual printer over TCP on 127.0.0.1: the bytes
// the printer receives, with its own answers to the queries.
#include "link/tcp_client.h"
#include "report_fixture.h"
#include "shell/diagnostics_report.h"
#include "shell/global_defs.h"
#include "sim/virtual_printer.h"
#include "support/expected_stream.h"
#include "support/fake_transport.h"
#include "support/real_time_services.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

namespace {

using namespace zel;
using namespace std::chrono_literals;

// Runs the report against a real virtual printer listening on loopback with the standard rules;
// the serial and USB fakes only fill the link's other transport slots.
TEST(DiagnosticsOverTcp, VirtualPrinterReceivesTheReportWithItsOwnAnswers)
{
    sim::PrinterOptions options;
    options.rules = sim::standardRules(zel::testing::testIdentity());
    sim::VirtualPrinter printer(options);
    printer.start();

    zel::testing::RealTimeServices services;
    zel::testing::FakeTransport serial;
    zel::testing::FakeTransport usb;
    TcpClient tcp{services.clock, services.pump, services.prompter};
    // The link starts in serial mode; the chooser is given Ethernet before OpenComm, and the
    // assert checks that the TCP client ended up open.
    CommMode iCommMode = CommMode::SerialOnly;
    ConnectionSettings settings;
    settings.sIPAddress = "127.0.0.1";
    settings.lTcpPort = printer.tcpPort();
    PrinterLink link{iCommMode, settings, services.services(), LinkTransports{serial, tcp, usb}};
    services.chooser.pick(CommMode::Ethernet);
    link.OpenComm();
    ASSERT_TRUE(tcp.PortOpen());

    GlobalDefs defs;
    defs.sModelName = "K310";
    printRemoteDiagnostics(link, defs);

    const test::ExpectedStream expected = zel::testing::expectedReport("K310", zel::testing::identityValues);
    // TCP delivery is asynchronous, so events are pumped until the printer has at least the
    // expected number of bytes, for up to 10 s.
    const std::size_t expectedSize = expected.bytes().size();
    EXPECT_TRUE(zel::testing::waitUntil(
        services.pump, [&] { return printer.received().size() >= expectedSize; }, 10s));
    // The bytes are compared as one received stream, since over TCP the boundaries between writes
    // are lost.
    const test::StreamComparison comparison = test::compareStream(expected, printer.received());
    EXPECT_TRUE(comparison) << comparison.report;
    link.CloseComm();
}

} // namespace
