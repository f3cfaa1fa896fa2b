// End to end: the main window on a real TCP link to the virtual printer on
// 127.0.0.1; a click on "Products" and the printer's recording.
#include "expected_stream.h"
#include "receipt_buttons_rig.h"
#include "receipts/receipt_buttons.h"
#include "shell/tcp_window_rig.h"
#include "sim/virtual_printer.h"
#include "stream_decoder.h"

#include <gtest/gtest.h>
#include <iostream>

namespace zel {
namespace {

using namespace std::chrono_literals;

TEST(ProductsOverTcp, TheVirtualPrinterRecordsTheExpectedSheet)
{
    // The printer is given a 60 second limit, well beyond the 10 second wait for its recording
    // further down.
    sim::PrinterOptions options;
    options.stopAfter = 60s;
    sim::VirtualPrinter printer(options);
    printer.start();

    testing::TcpWindowRig rig;
    rig.defs.bModelK360 = true;
    rig.defs.sModelName = "K360";
    // The window's rig opens a real socket to the port the printer listens on, so the bytes go
    // through TCP rather than through a fake link.
    rig.connectTo(printer.tcpPort());
    ASSERT_EQ(rig.tcp.State(), SocketState::Connected);
    // No message may be shown after connecting, so any prompt seen later comes from the click.
    ASSERT_TRUE(rig.prompter.shown.empty());

    // attachReceiptButtons returns how many buttons it attached; three are expected here, as in
    // the button tests on fakes.
    ASSERT_EQ(attachReceiptButtons(rig.window), 3);
    QPushButton *products = testing::receiptButton(rig.window, "CmdRect");
    ASSERT_NE(products, nullptr);
    // Clearing the recording drops whatever connecting sent, so the comparison below sees only the
    // bytes of the click.
    printer.clearRecording();
    products->click();

    const test::ExpectedStream expected = test::loadExpectedStream(ZEL_EXPECTED_DIR "/products-button.txt");
    // The wait ends once at least as many bytes as the expected stream holds have arrived, or
    // fails after 10 seconds; waiting on a byte count keeps the test from racing the socket.
    ASSERT_TRUE(printer.waitForReceived(expected.bytes().size(), 10000ms));
    const Bytes received = printer.received();
    const test::StreamComparison result = test::compareStream(expected, received);
    EXPECT_TRUE(result) << result.report;
    // The job must have finished and released the busy state by the time its bytes are all in.
    EXPECT_FALSE(rig.window.jobs().busy());
    EXPECT_TRUE(rig.prompter.shown.empty());

    const test::DecodedStream decoded = test::decodeStream(received);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    // The decoded listing goes to standard output so a failing run shows what the printer made of
    // the bytes.
    std::cout << decoded.listing();
    // Lines with empty text, such as bare feeds, are dropped so that only printed text is compared
    // with the list below.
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
    // A second pass over the decoded lines, with empty ones kept, checks that each of them went to
    // station 0x02.
    for (const test::PrintedLine &line : decoded.lines())
        EXPECT_EQ(line.station, 0x02) << "every line on the receipt station: " << line.text;
}

} // namespace
} // namespace zel
