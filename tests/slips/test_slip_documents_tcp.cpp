// End to end: the main window on a real TCP link to the virtual printer on
// 127.0.0.1; clicks on "42 Column Slip" and "Bank Check", and what the
// printer recorded.
#include "expected_stream.h"
#include "shell/tcp_window_rig.h"
#include "sim/virtual_printer.h"
#include "slips/ui/slip_document_buttons.h"
#include "stream_decoder.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

namespace zel::slips {
namespace {

using namespace std::chrono_literals;

// Starts a virtual printer with the given rules, which stops after 60 s. The window rig is then
// connected to it over TCP and the buttons are attached. The rig is declared after the printer, so
// it is destroyed first.
struct PrinterAndWindow
{
    explicit PrinterAndWindow(const char *rules)
    {
        sim::PrinterOptions options;
        options.stopAfter = 60s;
        options.rules = sim::parseRules(rules);
        printer = std::make_unique<sim::VirtualPrinter>(options);
        printer->start();
        rig.defs.bModelL410 = true;
        rig.defs.sModelName = "L410";
        // Gives the CLAMP byte 5 in the bank check streams below.
        rig.defs.iClampDelay = 5;
        rig.connectTo(printer->tcpPort());
        attachSlipDocumentButtons(rig.window);
    }
    void click(const char *name)
    {
        QAbstractButton *button = rig.window.findChild<QAbstractButton *>(name);
        ASSERT_NE(button, nullptr) << name;
        button->setEnabled(true);
        button->click();
    }
    // Waits for the stream's length, then compares byte by byte.
    void expectReceived(const test::ExpectedStream &expected)
    {
        // Waits up to 10 s for as many bytes as the expected stream holds, then compares
        // everything the printer recorded.
        ASSERT_TRUE(printer->waitForReceived(expected.bytes().size(), 10000ms));
        const test::StreamComparison result = test::compareStream(expected, printer->received());
        EXPECT_TRUE(result) << result.report;
    }

    std::unique_ptr<sim::VirtualPrinter> printer;
    zel::testing::TcpWindowRig rig;
};

TEST(SlipDocumentsOverTcp, FortyTwoColumnSlipReachesThePrinterWhole)
{
    PrinterAndWindow setup("");
    ASSERT_EQ(setup.rig.tcp.State(), SocketState::Connected);
    // Drops what the printer recorded before the click, so only the slip's bytes are compared.
    setup.printer->clearRecording();
    setup.click("cmdColumn42");

    const auto expected = test::loadExpectedStream(
        ZEL_EXPECTED_DIR "/column-42.txt",
        {{"NAME", std::string(19, ' ') + "Zel"}, {"DATE", "03-07-2026"}, {"TIME", "12:00:00"}});
    setup.expectReceived(expected);
    EXPECT_FALSE(setup.rig.window.jobs().busy());
    EXPECT_TRUE(setup.rig.prompter.shown.empty());

    const test::DecodedStream decoded = test::decodeStream(setup.printer->received());
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    // Every non-empty decoded line must print on station 0x04. Empty lines are skipped.
    for (const test::PrintedLine &line : decoded.lines()) {
        if (!line.text.empty()) {
            EXPECT_EQ(line.station, 0x04) << "on the slip: " << line.text;
        }
    }
}

TEST(SlipDocumentsOverTcp, BankCheckOnASilentPrinterEndsWithTheSlipEnd)
{
    PrinterAndWindow setup("");
    setup.printer->clearRecording();
    // With no rule set, the printer never answers. The bank check waits 15000 ms from the click
    // and then sends the slip end.
    const Milliseconds clickedAt = setup.rig.clock.elapsed();
    setup.click("btnBankCheck");

    setup.expectReceived(test::parseExpectedStream(
        "INCLUDE bank-check.txt\nW GS ETX 03", {{"CLAMP", byte(5)}, {"PAYEE", std::string(21, ' ') + "Zel"}},
        ZEL_EXPECTED_DIR));
    EXPECT_FALSE(setup.rig.window.jobs().busy());
    EXPECT_EQ(setup.rig.clock.elapsed() - clickedAt, 15000ms);
}

TEST(SlipDocumentsOverTcp, BankCheckAnsweredByThePrinterSendsNoSlipEnd)
{
    // The report comes well after the page's last command and the purge.
    PrinterAndWindow setup("on 1B 63 30 01 after 1000ms send 00");
    setup.printer->clearRecording();
    setup.rig.pump.settled = [&setup] { return setup.rig.tcp.InputDataLen() > 0; };
    setup.click("btnBankCheck");

    const auto page = test::parseExpectedStream("INCLUDE bank-check.txt",
                                                {{"CLAMP", byte(5)}, {"PAYEE", std::string(21, ' ') + "Zel"}},
                                                ZEL_EXPECTED_DIR);
    setup.expectReceived(page);
    EXPECT_FALSE(setup.rig.window.jobs().busy());
    EXPECT_EQ(setup.rig.tcp.InputDataLen(), 1) << "the report stays unread";
    EXPECT_EQ(setup.printer->received(), page.bytes()) << "no slip end after the report";
}

} // namespace
} // namespace zel::slips
