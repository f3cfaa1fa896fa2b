// End to end: the main window on a real TCP link to the virtual printer on
// 127.0.0.1; a paper type selection and an account summary as the printer
// receives them.
#include "expected_stream.h"
#include "receipts/summary_paper_controls.h"
#include "shell/tcp_window_rig.h"
#include "sim/virtual_printer.h"
#include "stream_decoder.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

namespace zel {
namespace {

using namespace std::chrono_literals;

// Starts the virtual printer, sets the K350 flag and model name, connects the window's TCP link to
// the printer's port, and attaches the summary and paper type controls. The recording is cleared
// last, so a test sees only what its own clicks send.
struct PrinterRig
{
    PrinterRig()
    {
        printer.start();
        rig.defs.bModelK350 = true;
        rig.defs.sModelName = "K350";
        rig.connectTo(printer.tcpPort());
        attachSummaryAndPaperTypeControls(rig.window);
        printer.clearRecording();
    }

    QAbstractButton *control(const char *objectName)
    {
        return rig.window.findChild<QAbstractButton *>(objectName);
    }

    // printer is declared before rig, so it is built first and destroyed after the rig's link; its
    // options come from a lambda that is called immediately.
    sim::VirtualPrinter printer{[] {
        sim::PrinterOptions options;
        options.stopAfter = 60s;
        return options;
    }()};
    testing::TcpWindowRig rig;
};

TEST(PaperTypeOnThePrinter, SelectionReachesThePrinterAsOneCommandAndReset)
{
    PrinterRig p;
    ASSERT_EQ(p.rig.tcp.State(), SocketState::Connected);
    p.control("rbPaperTypeBB")->click();
    const Bytes expected = hex("1D 81 04 00 1D FF");
    // The TCP link runs in real time, so the test waits up to ten seconds for the bytes instead of
    // advancing a virtual clock.
    ASSERT_TRUE(p.printer.waitForReceived(expected.size(), 10000ms));
    EXPECT_EQ(p.printer.received(), expected);
    EXPECT_FALSE(p.rig.window.jobs().busy());
    EXPECT_TRUE(p.rig.prompter.shown.empty());
}

TEST(AccountSummaryOnThePrinter, TheNormalStatementArrivesWholeAndReadsSideways)
{
    PrinterRig p;
    ASSERT_EQ(p.rig.tcp.State(), SocketState::Connected);
    p.control("CmdAcctSum")->click();

    const test::ExpectedStream frameStart =
        test::loadExpectedStream(ZEL_RECEIPT_EXPECTED_DIR "/receipt-frame-start.txt");
    // The printer must receive exactly the frame start plus 2479 bytes of body; the start and the
    // tail are then compared with their expected files.
    const std::size_t total = frameStart.bytes().size() + 2479;
    ASSERT_TRUE(p.printer.waitForReceived(total, 10000ms));
    const Bytes received = p.printer.received();
    ASSERT_EQ(received.size(), total);
    EXPECT_EQ(received.substr(0, frameStart.bytes().size()), frameStart.bytes());
    const test::ExpectedStream end = test::loadExpectedStream(ZEL_EXPECTED_DIR "/summary-normal-end.txt");
    EXPECT_EQ(received.substr(received.size() - end.bytes().size()), end.bytes());
    EXPECT_FALSE(p.rig.window.jobs().busy());

    const test::DecodedStream decoded = test::decodeStream(received);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    std::string bottomLine; // line 22 read from the last character of every row
    std::size_t rows = 0;
    for (const test::PrintedLine &row : decoded.lines()) {
        // Rows with no text are skipped, so only printed rows count toward the 69.
        if (row.text.empty())
            continue;
        ++rows;
        EXPECT_EQ(row.station, 0x02);
        EXPECT_TRUE(row.attributes.rotated);
        bottomLine += row.text.front();
    }
    EXPECT_EQ(rows, 69u);
    // The expected line is 24 spaces and the 16-character greeting, 40 characters in all, padded
    // with 29 spaces to one character for each of the 69 rows.
    EXPECT_EQ(bottomLine, "                        HAVE A NICE DAY!" + std::string(69 - 40, ' '));
}

} // namespace
} // namespace zel
