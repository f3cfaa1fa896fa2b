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

// Written into the .cpb file on both sides of 150 'x' bytes. The printer must receive 31 zero
// bytes in place of each marker, the same number as the marker's own characters.
const std::string marker = "Quelto<PaUsE-pAuSe-PaUsE>otleuQ";

// Like the expected() in the documents test, but without default defs: every caller passes the
// rig's defs so DATE and TIME match what was printed.
test::ExpectedStream expected(const std::string &file, const GlobalDefs &defs)
{
    return test::loadExpectedStream(std::string(ZEL_EXPECTED_DIR) + "/" + file,
                                    {{"DATE", defs.sDate}, {"TIME", defs.sTime}});
}

// Starts a virtual printer, creates a Logo folder in a temporary program folder, and points the
// window's logo lookups at that folder. Members are destroyed in reverse order of declaration, so
// the folder goes first, then the window rig, and the printer last.
struct PrinterOverTcp
{
    PrinterOverTcp()
    {
        sim::PrinterOptions options;
        options.stopAfter = 60s;
        printer = std::make_unique<sim::VirtualPrinter>(options);
        printer->start();
        std::filesystem::create_directory(programFolder / "Logo");
        rig.window.logos().setProgramFolder(programFolder.path().string());
    }
    std::unique_ptr<sim::VirtualPrinter> printer;
    testing::TcpWindowRig rig;
    test::TempFolder programFolder;
};

// The date and time are set before the click, so the expected stream is filled in with the same
// values the receipt prints. Attaching the buttons must report 13. clearRecording drops the bytes
// received while connecting, so received() holds only the receipt.
TEST(TwoColourOverTcp, VeskOrranReceiptReachesThePrinter)
{
    PrinterOverTcp run;
    run.rig.defs.sDate = "03-07-2026";
    run.rig.defs.sTime = "12:00:00";
    run.rig.connectTo(run.printer->tcpPort());
    ASSERT_EQ(run.rig.tcp.State(), SocketState::Connected);
    ASSERT_EQ(attachTwoColourButtons(run.rig.window, KVBMP_LIBRARY), 13);
    run.printer->clearRecording();
    run.rig.window.findChild<QPushButton *>("cmdVeskOrran")->click();

    const test::ExpectedStream stream = expected("vesk-orran.txt", run.rig.defs);
    // Waits up to 10 s of real time for at least as many bytes as the expected stream holds, then
    // compares the whole received stream against it.
    ASSERT_TRUE(run.printer->waitForReceived(stream.bytes().size(), 10000ms));
    const test::StreamComparison result = test::compareStream(stream, run.printer->received());
    EXPECT_TRUE(result) << result.report;
    EXPECT_FALSE(run.rig.window.jobs().busy());
}

// The colorization file holds settings bytes, a marker, 150 'x' bytes and a second marker. The
// printer must get the same bytes with 31 zeros in place of each marker. Status panel 3 must then
// read "Legacy Colorization".
TEST(TwoColourOverTcp, ColorizationFileReachesThePrinterWithItsPauses)
{
    PrinterOverTcp run;
    run.rig.connectTo(run.printer->tcpPort());
    ASSERT_EQ(run.rig.tcp.State(), SocketState::Connected);
    ASSERT_EQ(attachTwoColourButtons(run.rig.window, KVBMP_LIBRARY), 13);
    const Bytes settings = hex("1F 03 16 01 01 30 1D FF");
    test::writeFile(run.programFolder / "Logo/chromlet.cpb",
                    settings + marker + std::string(150, 'x') + marker);
    run.printer->clearRecording();
    run.rig.window.findChild<QPushButton *>("cmdLegDownload")->click();

    const Bytes sent = settings + Bytes(31, '\0') + std::string(150, 'x') + Bytes(31, '\0');
    ASSERT_TRUE(run.printer->waitForReceived(sent.size(), 10000ms));
    EXPECT_EQ(run.printer->received(), sent);
    EXPECT_EQ(run.rig.window.statusPanels().panelText(3), "Legacy Colorization");
}

// Writes each file the K330 download needs with its own name plus " data", so a misplaced file
// shows up in the stream comparison. The erase warning is answered Yes through the prompter, and
// it must be the only prompt shown.
TEST(TwoColourOverTcp, TwoColourLogoDownloadForK330ReachesThePrinter)
{
    PrinterOverTcp run;
    run.rig.defs.bModelK330 = true;
    run.rig.defs.sModelName = "K330";
    run.rig.defs.iEraseWaitCount = 5;
    for (const char *name : {"VO396Light.lgo", "VeskOrranCoup.lgo", "VeskOrranWatermark1.lgo",
                             "signature_0.lgo", "Zel Logo Mono65.bmp"})
        test::writeFile(run.programFolder / "Logo" / name, std::string(name) + " data");
    run.rig.connectTo(run.printer->tcpPort());
    ASSERT_EQ(run.rig.tcp.State(), SocketState::Connected);
    ASSERT_EQ(attachTwoColourButtons(run.rig.window, KVBMP_LIBRARY), 13);
    run.printer->clearRecording();

    // The erase answer comes in real time; every later wait runs in virtual time.
    bool answered = false;
    // Latches once the TCP link has any input, so the pump keeps running in real time until the
    // printer has answered the erase. After that it stays settled even when the input is read
    // away.
    run.rig.pump.settled = [&] {
        answered = answered || run.rig.tcp.InputDataLen() > 0;
        return answered;
    };
    run.rig.prompter.answers.push_back(MessageAnswer::Yes);
    run.rig.window.findChild<QPushButton *>("cmdDownload2C")->click();

    const test::ExpectedStream stream =
        test::loadExpectedStream(ZEL_EXPECTED_DIR "/two-colour-logos-k330.txt");
    ASSERT_TRUE(run.printer->waitForReceived(stream.bytes().size(), 10000ms));
    const test::StreamComparison result = test::compareStream(stream, run.printer->received());
    EXPECT_TRUE(result) << result.report;
    EXPECT_EQ(run.rig.prompter.shown.size(), 1u) << "only the erase warning";
    EXPECT_EQ(run.rig.window.statusPanels().panelText(3), "Two Color Logos");
    EXPECT_FALSE(run.rig.window.jobs().busy());
}

} // namespace
} // namespace zel
