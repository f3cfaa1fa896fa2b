// End to end: the main window on a TCP link to the virtual printer on
// 127.0.0.1 erases the flash, stores a logo download file and the logo
// bitmap; the printer's recording against the stream written by hand.
#include "bmp_builder.h"
#include "expected_stream.h"
#include "shell/logo_file.h"
#include "shell/tcp_window_rig.h"
#include "sim/virtual_printer.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

using namespace std::chrono_literals;

TEST(FlashAndLogosOverTcp, TheVirtualPrinterReceivesTheEraseAndBothLogos)
{
    sim::PrinterOptions options;
    options.stopAfter = 60s;
    sim::VirtualPrinter printer(options);
    printer.start();

    testing::TcpWindowRig rig;
    rig.defs.sModelName = "K310";
    rig.defs.iEraseWaitCount = 5;
    rig.connectTo(printer.tcpPort());
    ASSERT_EQ(rig.tcp.State(), SocketState::Connected);

    test::TempFolder program;
    std::filesystem::create_directories(program / "Logo");
    Bytes logo;
    while (logo.size() < 450)
        logo += "SIGNATURE LOGO DATA ";
    logo.resize(450);
    test::writeFile(program / "Logo" / "signature_0.lgo", logo);
    const Bytes bitmap = test::BmpBuilder(40, 20, 1).fillIndex(1).bytes();
    test::writeFile(program / "Logo" / "Zel Logo Mono65.bmp", bitmap);
    rig.window.logos().setProgramFolder(program.path().string());

    // The erase answer comes in real time; every later wait runs in virtual time.
    rig.pump.settled = [&] { return rig.tcp.InputDataLen() > 0; };
    rig.prompter.answers.push_back(MessageAnswer::Yes);
    EXPECT_TRUE(rig.window.maintenance().EraseFlash());
    rig.pump.settled = [] { return true; };
    rig.window.logos().DownloadLogo(logoFilePath(rig.window.logos().programFolder(), "signature_0.lgo"), 32);
    rig.defs.sLogoFile = logoFilePath(rig.window.logos().programFolder(), "zel logo mono65.bmp");
    rig.window.logos().openlogo();

    const test::ExpectedStream expected = test::loadExpectedStream(ZEL_EXPECTED_DIR "/flash-and-logos.txt",
                                                                   {{"LOGO", logo}, {"BITMAP", bitmap}});
    ASSERT_TRUE(printer.waitForReceived(expected.bytes().size(), 10000ms));
    const test::StreamComparison result = test::compareStream(expected, printer.received());
    EXPECT_TRUE(result) << result.report;
    EXPECT_EQ(rig.prompter.shown.size(), 1u) << "only the erase warning";
    EXPECT_FALSE(rig.window.jobs().busy());
    rig.link.CloseComm();
}

} // namespace
} // namespace zel
