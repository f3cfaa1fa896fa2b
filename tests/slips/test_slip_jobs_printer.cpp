// End to end: the envelope and passbook, the drop validation and the cash-in
// ticket over a real TCP link to the virtual printer on 127.0.0.1.
#include "expected_stream.h"
#include "shell/global_defs.h"
#include "shell/tcp_window_rig.h"
#include "sim/virtual_printer.h"
#include "slips/cash_in_ticket.h"
#include "slips/drop_validation.h"
#include "slips/envelope.h"
#include "slips/passbook.h"
#include "stream_decoder.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>
#include <memory>

namespace zel::slips {
namespace {

using namespace std::chrono_literals;

// Each test starts its own printer with the standard rules and connects the window rig's link to
// it. The destructor closes the link before the members go away.
class SlipJobsOverTcp : public ::testing::Test
{
protected:
    SlipJobsOverTcp()
    {
        sim::PrinterOptions options;
        options.rules = sim::standardRules();
        options.stopAfter = 60s;
        printer = std::make_unique<sim::VirtualPrinter>(options);
        printer->start();
        rig.connectTo(printer->tcpPort());
        // From here on a wait lasts until the printer has answered.
        rig.pump.settled = [this] { return rig.tcp.InputDataLen() > 0; };
    }
    // Closes the link while the rig and printer still exist.
    ~SlipJobsOverTcp() override { rig.link.CloseComm(); }

    // What the printer received, once all of `expected` has come.
    Bytes received(const test::ExpectedStream &expected)
    {
        // Runs an event pump until the recording reaches the expected size, giving up after 10 s.
        // It returns all recorded bytes, extra ones included. EXPECT rather than ASSERT lets the
        // comparison still run and report what arrived.
        const std::size_t size = expected.bytes().size();
        QtEventPump events;
        EXPECT_TRUE(zel::testing::waitUntil(
            events, [&] { return printer->received().size() >= size; }, 10s));
        return printer->received();
    }

    void expectStream(const test::ExpectedStream &expected)
    {
        const auto result = test::compareStream(expected, received(expected));
        EXPECT_TRUE(result) << result.report;
    }

    static test::ExpectedStream load(const char *file, const sim::NotationVariables &values = {})
    {
        return test::loadExpectedStream(std::string(ZEL_EXPECTED_DIR "/") + file, values);
    }

    std::unique_ptr<sim::VirtualPrinter> printer;
    zel::testing::TcpWindowRig rig;
    // Bound to the link inside rig. rig is declared first, so it is constructed before this
    // reference is bound.
    PrinterLink &link = rig.link;
    GlobalDefs defs;
};

TEST_F(SlipJobsOverTcp, EnvelopeAndPassbookEntryReachThePrinter)
{
    ASSERT_TRUE(rig.tcp.PortOpen());
    defs.bModelL410 = true;
    printEnvelope(link, defs);
    // The passbook entry for "15" must return " 6" read back over the link.
    EXPECT_EQ(passbookEntry(link, "15"), std::optional<std::string>(" 6"));

    // The passbook entry's blocks are appended to the envelope's, so both jobs are compared as one
    // stream in the order they were sent. MORE is empty and FEED is the byte 00.
    test::ExpectedStream expected = load("envelope-wide.txt", {{"MORE", ""}, {"FEED", hex("00")}});
    const test::ExpectedStream entry = load("passbook-entry-15.txt");
    expected.blocks.insert(expected.blocks.end(), entry.blocks.begin(), entry.blocks.end());
    const Bytes stream = received(expected);
    const auto result = test::compareStream(expected, stream);
    EXPECT_TRUE(result) << result.report;

    const test::DecodedStream decoded = test::decodeStream(stream);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    std::vector<test::PrintedLine> rows;
    std::vector<std::string> slipTexts;
    // Every non-empty decoded line must be on the slip station. The 18 rotated rows must each be
    // upside down and double width, and exactly one unrotated line is expected.
    for (const test::PrintedLine &line : decoded.lines()) {
        if (line.text.empty())
            continue;
        EXPECT_EQ(line.station, 0x04) << "on the slip station: " << line.text;
        if (line.attributes.rotated)
            rows.push_back(line);
        else
            slipTexts.push_back(line.text);
    }
    ASSERT_EQ(rows.size(), 18u);
    for (const test::PrintedLine &row : rows) {
        EXPECT_TRUE(row.attributes.upsideDown) << row.text;
        EXPECT_TRUE(row.attributes.doubleWidth) << row.text;
    }
    EXPECT_EQ(slipTexts, std::vector<std::string>{"10/29/04  DEP    $ 610.26  $2187.00  tav"});
}

TEST_F(SlipJobsOverTcp, DropValidationEndsTheSlipOnThePrintersAnswer)
{
    ASSERT_TRUE(rig.tcp.PortOpen());
    defs.bModelL410 = true;
    defs.iClampDelay = 10;
    defs.sDate = "12-17-2026";
    dropVal(link, defs);
    expectStream(load("drop-validation-l410.txt", {{"CLAMP", hex("0A")}, {"DATE", "12-17-2026"}}));
    // One input byte still waiting shows that the wait ended on the printer's status byte without
    // reading it.
    EXPECT_EQ(rig.tcp.InputDataLen(), 1) << "the printer's status byte ended the wait and stays unread";
}

TEST_F(SlipJobsOverTcp, CashInTicketReachesThePrinter)
{
    ASSERT_TRUE(rig.tcp.PortOpen());
    // The amount contains a UTF-8 "£". The expected stream has the single byte A3 before "20", so
    // the sign must go out as one byte.
    printCashInTicket(link, {"12", "4711", QString::fromUtf8("£20")}, "12/17/26, 8:05:09 AM");
    expectStream(load("cash-in-ticket.txt", {{"DATETIME", "12/17/26, 8:05:09 AM"},
                                             {"TELLER", "12"},
                                             {"ACCOUNT", "4711"},
                                             {"AMOUNT", hex("A3") + "20"}}));
}

} // namespace
} // namespace zel::slips
