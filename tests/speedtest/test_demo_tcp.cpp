// End to end: the main window on a real TCP link to the virtual printer on
// 127.0.0.1; "Long Receipt", then "Start" with the printer answering the
// demo's second paper status request late, and "Stop" before that answer.
#include "demo_streams.h"
#include "receipts/demo_buttons.h"
#include "shell/tcp_window_rig.h"
#include "sim/virtual_printer.h"
#include "support/expected_stream.h"

#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace zel {
namespace {

using namespace std::chrono_literals;

struct DemoOverTcpRig : testing::TcpWindowRig
{
    explicit DemoOverTcpRig(const std::string &rules)
    {
        sim::PrinterOptions options;
        options.rules = sim::parseRules(rules);
        options.stopAfter = 60s;
        printer = std::make_unique<sim::VirtualPrinter>(options);
        printer->start();
        defs.bModelK310 = true;
        defs.sModelName = "K310";
        connectTo(printer->tcpPort());
        attachSpeedTestAndDemo(window);
        printer->clearRecording();
    }

    QPushButton *button(const char *name) { return window.findChild<QPushButton *>(name); }

    std::unique_ptr<sim::VirtualPrinter> printer;
};

TEST(SpeedTestOverTcp, ThePrinterReceivesFiveCopiesAndOneCut)
{
    DemoOverTcpRig rig("");
    ASSERT_TRUE(rig.tcp.PortOpen());
    rig.button("CmdSpeedTest")->click();

    const test::ExpectedStream expected = test::loadExpectedStream(ZEL_EXPECTED_DIR "/speed-test.txt");
    ASSERT_TRUE(rig.printer->waitForReceived(expected.bytes().size(), 10s));
    const test::StreamComparison result = test::compareStream(expected, rig.printer->received());
    EXPECT_TRUE(result) << result.report;
    EXPECT_TRUE(rig.prompter.shown.empty());
    EXPECT_FALSE(rig.busy.busy());
}

TEST(DemoOverTcp, TheSecondCycleWaitsForTheFirstAnswerAndStopEndsItAfterTheSecond)
{
    DemoOverTcpRig rig("on 1B 76 send 00 | after 300ms send 00 then silent");
    ASSERT_TRUE(rig.tcp.PortOpen());
    // A wait for an answer lasts until the answer is there, Stop or not.
    rig.pump.settled = [&] { return rig.tcp.InputDataLen() > 0; };

    // "Stop" once the printer holds its second request, before its answer.
    const Bytes request = hex("1B 76");
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const Bytes received = rig.printer->received();
        const std::size_t first = received.find(request);
        if (first != Bytes::npos && received.find(request, first + 1) != Bytes::npos)
            rig.button("CmdStop1")->click();
    });
    watch.start(5);
    rig.button("CmdStart1")->click();
    watch.stop();

    const test::ExpectedStream expected = testing::demoStream({"K310", true, false}, 2);
    ASSERT_TRUE(rig.printer->waitForReceived(expected.bytes().size(), 10s));
    const test::StreamComparison result = test::compareStream(expected, rig.printer->received());
    EXPECT_TRUE(result) << result.report;
    EXPECT_EQ(rig.defs.lDemoRunning, 0);
    EXPECT_TRUE(rig.button("CmdStart1")->isEnabled());
    EXPECT_TRUE(rig.prompter.shown.empty());
}

} // namespace
} // namespace zel
