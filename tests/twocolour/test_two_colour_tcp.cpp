// End to end: the two-colour and legacy colorization buttons over a real
// TCP link to the virtual printer on 127.0.0.1.
#include "bmp_builder.h"
#include "expected_stream.h"
#include "receipts/two_colour_buttons.h"
#include "shell/shell_rig.h"
#include "shell/tcp_window_rig.h"
#include "sim/virtual_printer.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace zel {
namespace {

using namespace std::chrono_literals;

const std::string marker = "Quelto<PaUsE-pAuSe-PaUsE>otleuQ";

test::ExpectedStream expected(const std::string &file, const GlobalDefs &defs)
{
    return test::loadExpectedStream(std::string(ZEL_EXPECTED_DIR) + "/" + file,
                                    {{"DATE", defs.sDate}, {"TIME", defs.sTime}});
}

struct PrinterOverTcp
{
    PrinterOverTcp()
    {
        sim::PrinterOptions options;
        options.stopAfter = 60s;
        printer = std::make_unique<sim::VirtualPrinter>(options);
        printer->start();
        std::filesystem::create_directory(programFolder / "Logo");
    }
    std::unique_ptr<sim::VirtualPrinter> printer;
    testing::TcpWindowRig rig;
    test::TempFolder programFolder;
};

TEST(TwoColourOverTcp, VeskOrranReceiptReachesThePrinter)
{
    PrinterOverTcp run;
    run.rig.defs.sDate = "03-07-2026";
    run.rig.defs.sTime = "12:00:00";
    run.rig.connectTo(run.printer->tcpPort());
    ASSERT_EQ(run.rig.tcp.State(), SocketState::Connected);
    ASSERT_EQ(attachTwoColourButtons(run.rig.window, {run.programFolder.path().string(), KVBMP_LIBRARY}), 12);
    run.printer->clearRecording();
    run.rig.window.findChild<QPushButton *>("cmdVeskOrran")->click();

    const test::ExpectedStream stream = expected("vesk-orran.txt", run.rig.defs);
    ASSERT_TRUE(run.printer->waitForReceived(stream.bytes().size(), 10000ms));
    const test::StreamComparison result = test::compareStream(stream, run.printer->received());
    EXPECT_TRUE(result) << result.report;
    EXPECT_FALSE(run.rig.window.busy());
}

TEST(TwoColourOverTcp, ColorizationFileReachesThePrinterWithItsPauses)
{
    PrinterOverTcp run;
    run.rig.connectTo(run.printer->tcpPort());
    ASSERT_EQ(run.rig.tcp.State(), SocketState::Connected);
    ASSERT_EQ(attachTwoColourButtons(run.rig.window, {run.programFolder.path().string(), KVBMP_LIBRARY}), 12);
    const Bytes settings = hex("1F 03 16 01 01 30 1D FF");
    test::writeFile(run.programFolder / "Logo/chromlet.cpb",
                    settings + marker + std::string(150, 'x') + marker);
    run.printer->clearRecording();
    run.rig.window.findChild<QPushButton *>("cmdLegDownload")->click();

    const Bytes sent = settings + Bytes(31, '\0') + std::string(150, 'x') + Bytes(31, '\0');
    ASSERT_TRUE(run.printer->waitForReceived(sent.size(), 10000ms));
    EXPECT_EQ(run.printer->received(), sent);
    EXPECT_EQ(run.rig.window.panelText(3), "Legacy Colorization");
}

} // namespace
} // namespace zel
