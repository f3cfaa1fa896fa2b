// End to end: the main window on a real TCP link to the virtual printer on
// 127.0.0.1; the supermarket receipt buttons one after another, each checked
// against the printer's recording.
#include "expected_stream.h"
#include "receipt_buttons_rig.h"
#include "receipts/market_buttons.h"
#include "shell/tcp_window_rig.h"
#include "sim/virtual_printer.h"
#include "stream_decoder.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

using namespace std::chrono_literals;

TEST(MarketReceiptsOverTcp, TheVirtualPrinterRecordsEachReceipt)
{
    // stopAfter gives the virtual printer a 60-second limit so a stalled run cannot hang the test.
    sim::PrinterOptions options;
    options.stopAfter = 60s;
    sim::VirtualPrinter printer(options);
    printer.start();

    testing::TcpWindowRig rig; // its clock reads 03-07-2026 12:00:00
    rig.defs.bModelK360 = true;
    rig.defs.sModelName = "K360";
    // The printer must already be listening; the link must come up connected without raising any
    // prompt.
    rig.connectTo(printer.tcpPort());
    ASSERT_EQ(rig.tcp.State(), SocketState::Connected);
    ASSERT_TRUE(rig.prompter.shown.empty());
    // Set after connecting, so these values are the ones the receipts print.
    rig.defs.bSignatureLogo = true;
    rig.defs.sDateShort = "03/01/26";
    rig.defs.sTime = "08:00:00";
    ASSERT_EQ(attachMarketButtons(rig.window), 4);

    // UPC_TIME is the rig clock's 12:00:00 without colons.
    const sim::NotationVariables variables = {
        {"MODEL", "K360"},          {"TITLE", "K360 Receipt"}, {"DATE", "03-07-2026"},
        {"DATE_SHORT", "03/01/26"}, {"UPC_DATE", "03076"},     {"UPC_TIME", "120000"},
    };
    // The order matters. Senior runs first and prints the stored 08:00:00. The two-part and long
    // receipts take the clock's 12:00:00. Standard then prints that stored 12:00:00.
    const struct
    {
        const char *button;
        const char *stream;
        const char *time;
    } runs[] = {
        {"CmdSMDHDWReceipt", "INCLUDE supermarket-senior.txt\n", "08:00:00"},
        {"CmdDblRect", "INCLUDE receipt-frame-start.txt\nINCLUDE two-part-receipt.txt\n", "12:00:00"},
        {"CmdLong", "INCLUDE receipt-frame-start.txt\nINCLUDE clean-receipt-k360.txt\n", "12:00:00"},
        // The Standard receipt now prints the time the last two receipts took.
        {"CmdSMNormalReceipt", "INCLUDE supermarket-standard.txt\n", "12:00:00"},
    };
    for (const auto &run : runs) {
        sim::NotationVariables withTime = variables;
        withTime["TIME"] = run.time;
        const test::ExpectedStream expected =
            test::parseExpectedStream(run.stream, withTime, ZEL_EXPECTED_DIR, run.button);
        // Clearing the recording before each click means the printer's received bytes hold only
        // this receipt.
        printer.clearRecording();
        testing::receiptButton(rig.window, run.button)->click();
        // Waits until at least as many bytes as the expected stream have arrived, or 10 seconds
        // pass.
        ASSERT_TRUE(printer.waitForReceived(expected.bytes().size(), 10000ms)) << run.button;
        const Bytes received = printer.received();
        // The whole received byte stream is compared, since TCP keeps no write boundaries.
        const test::StreamComparison result = test::compareStream(expected, received);
        EXPECT_TRUE(result) << run.button << ": " << result.report;
        const test::DecodedStream decoded = test::decodeStream(received);
        EXPECT_TRUE(decoded.ok()) << run.button << ": " << decoded.error;
        EXPECT_FALSE(rig.window.jobs().busy()) << run.button;
        EXPECT_TRUE(rig.prompter.shown.empty()) << run.button;
    }
}

} // namespace
} // namespace zel
