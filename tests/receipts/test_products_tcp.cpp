// End to end: the main window on a real TCP link to the virtual printer on
// 127.0.0.1; a click on "Products" and the printer's recording.
#include "expected_stream.h"
#include "link/tcp_client.h"
#include "receipt_buttons_rig.h"
#include "receipts/receipt_buttons.h"
#include "shell/shell_rig.h"
#include "sim/virtual_printer.h"
#include "stream_decoder.h"

#include <gtest/gtest.h>
#include <iostream>

namespace zel {
namespace {

using namespace std::chrono_literals;

// Real Qt events, virtual time: a wait lets the socket's events run until
// `settled` holds (the connection stands), then moves the clock over the
// whole wait, so the link's five-second connection wait costs no real time.
class LoopbackPump final : public EventPump
{
public:
    explicit LoopbackPump(testing::VirtualClock &clock) : clock_(clock) {}

    std::function<bool()> settled = [] { return true; };

    void letEventsRun() override { qt_.letEventsRun(); }
    void waitForEvents(Milliseconds atMost) override
    {
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        do
            qt_.waitForEvents(Milliseconds{5});
        while (!settled() && std::chrono::steady_clock::now() < giveUp);
        clock_.advance(atMost);
    }

private:
    testing::VirtualClock &clock_;
    QtEventPump qt_;
};

struct TcpWindowRig
{
    testing::TemporaryConfigHome configHome;
    GlobalDefs defs;
    testing::VirtualClock clock;
    LoopbackPump pump{clock};
    testing::ScriptedPrompter prompter;
    testing::RecordingProgramControl program;
    testing::ScriptedCommModeChooser chooser;
    BusyState busy;
    testing::FakeTransport serial;
    testing::FakeTransport usb;
    TcpClient tcp{clock, pump, prompter};
    SettingsStore store;
    PrinterLink link{defs.iCommMode, defs.connection,
                     LinkServices{clock, pump, prompter, program, chooser, busy},
                     LinkTransports{serial, tcp, usb}};
    DemoMain window{DemoMainServices{defs, link, tcp, store, prompter, program, busy,
                                     [] { return LocalDateTime{2026, 3, 7, 12, 0, 0}; }}};
};

TEST(ProductsOverTcp, TheVirtualPrinterRecordsTheExpectedSheet)
{
    sim::PrinterOptions options;
    options.stopAfter = 60s;
    sim::VirtualPrinter printer(options);
    printer.start();

    TcpWindowRig rig;
    rig.defs.bModelK360 = true;
    rig.defs.sModelName = "K360";
    rig.defs.connection.sIPAddress = "127.0.0.1";
    rig.defs.connection.lTcpPort = printer.tcpPort();
    rig.pump.settled = [&] { return rig.tcp.State() == SocketState::Connected; };
    rig.chooser.pick(CommMode::Ethernet);
    rig.link.OpenComm();
    ASSERT_EQ(rig.tcp.State(), SocketState::Connected);
    ASSERT_TRUE(rig.prompter.shown.empty());

    ASSERT_EQ(attachReceiptButtons(rig.window), 3);
    QPushButton *products = testing::receiptButton(rig.window, "CmdRect");
    ASSERT_NE(products, nullptr);
    printer.clearRecording();
    products->click();

    const test::ExpectedStream expected = test::loadExpectedStream(ZEL_EXPECTED_DIR "/products-button.txt");
    ASSERT_TRUE(printer.waitForReceived(expected.bytes().size(), 10000ms));
    const Bytes received = printer.received();
    const test::StreamComparison result = test::compareStream(expected, received);
    EXPECT_TRUE(result) << result.report;
    EXPECT_FALSE(rig.window.busy());
    EXPECT_TRUE(rig.prompter.shown.empty());

    const test::DecodedStream decoded = test::decodeStream(received);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    std::cout << decoded.listing();
    std::vector<std::string> texts;
    for (const test::PrintedLine &line : decoded.lines())
        if (!line.text.empty())
            texts.push_back(line.text);
    const std::vector<std::string> printed = {"   Thermal Printers",
                                              "   K340",
                                              "         Single Station",
                                              "   K350",
                                              "         Single Station",
                                              "         Two-Color",
                                              "   K360",
                                              "         Single Station",
                                              "         High-Speed",
                                              "   K370",
                                              "         Single Station",
                                              "         Two-Color",
                                              "         High-Speed",
                                              "   K310",
                                              "         Thermal/Impact Hybrid",
                                              "         Two-Color",
                                              "         High-Speed",
                                              "   K330/L410",
                                              "         Thermal/Impact Hybrid",
                                              "         Two-Color",
                                              "         High-Speed",
                                              "         Narrow Footprint",
                                              "Easy to load",
                                              "Easy to use",
                                              "Printing that keeps business moving",
                                              "Zel",
                                              "In North America                   In Europe",
                                              "Call:                                  Call:",
                                              "1-800-555-0142              +44 20 7946 0321"};
    EXPECT_EQ(texts, printed);
    for (const test::PrintedLine &line : decoded.lines())
        EXPECT_EQ(line.station, 0x02) << "every line on the receipt station: " << line.text;
}

} // namespace
} // namespace zel
