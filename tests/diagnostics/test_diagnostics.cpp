/*
 * Drives printRemoteDiagnostics over a recording TCP transport in virtual time. Each test checks
 * the written bytes against the expected report while answers are scripted to be complete, late,
 * short, missing or full of control bytes. It also tests answerValue and QueryPrinter directly,
 * and the window's cmdRemoteDiag button with its busy guard and a failing link. The rig's clock is
 * virtual, so elapsed times follow exactly from the scripted delays and time-outs.
 */
#include "link/commands.h"
#include "report_fixture.h"
#include "shell/diagnostics_report.h"
#include "shell/global_defs.h"
#include "shell/main_tabs.h"
#include "shell/query_printer.h"
#include "shell/shell_rig.h"
#include "sim/byte_notation.h"
#include "sim/rules.h"
#include "support/expected_stream.h"
#include "support/link_rig.h"
#include "support/stream_decoder.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using namespace zel::testing;
using zel::Bytes;
using zel::CommMode;
using zel::hex;
using zel::Milliseconds;

// The virtual printer's answer rules played on the recording transport, in
// virtual time: each answer arrives after its rule's delays.
void answerLikeTheVirtualPrinter(FakeTransport &transport, const std::vector<zel::sim::Rule> &rules)
{
    for (const zel::sim::Rule &rule : rules) {
        // A rule with no answers gives the transport nothing to schedule.
        if (rule.answers.empty())
            continue;
        // The delays add up, so each piece arrives after all the delays before it: pieces delayed
        // 100 and 50 ms arrive at 100 and 150 ms.
        Milliseconds delay{0};
        for (const zel::sim::AnswerPiece &piece : rule.answers.front().pieces) {
            delay += piece.delay;
            // Each piece is registered against the rule's trigger, so it arrives only once the
            // matching query has been sent.
            transport.answer(rule.trigger, piece.bytes, delay);
        }
    }
}

// The rig of a link in TCP mode, with the model the report names.
struct ReportRig : LinkRig
{
    // The model name set here is the one the report's heading prints.
    ReportRig() : LinkRig(CommMode::Ethernet) { defs.sModelName = "K310"; }
    zel::GlobalDefs defs;

    void print() { zel::printRemoteDiagnostics(link, defs); }
};

// The writes match the expected report, and the report decodes as commands
// and text only.
void expectReport(const std::vector<Bytes> &writes, const std::string &model,
                  const std::array<std::string, 11> &values)
{
    // compareWrites checks the writes against the expected report, filled in with MODEL and the
    // eleven values.
    const zel::test::StreamComparison comparison =
        zel::test::compareWrites(expectedReport(model, values), writes);
    EXPECT_TRUE(comparison) << comparison.report;
    Bytes stream;
    // The writes are joined into one stream, so the decoding does not depend on how the report was
    // split into writes.
    for (const Bytes &write : writes)
        stream += write;
    const zel::test::DecodedStream decoded = zel::test::decodeStream(stream);
    EXPECT_TRUE(decoded.ok()) << decoded.error;
}

// The pieces of " Image Demo            " the values take with no answers.
const std::array<std::string, 11> timeOutValues = {
    "Image Demo ", "Image Demo      ", "Image",     "Image",      "Image Dem", "Image Dem",
    "Image Dem",   "Image Dem",        "Image Dem", "Image Demo", "Image Demo"};

TEST(Diagnostics, FullAnswersPrintTheReportWithEveryValueInPlace)
{
    ReportRig rig;
    answerLikeTheVirtualPrinter(rig.tcp, zel::sim::standardRules(testIdentity()));
    rig.print();
    expectReport(rig.tcp.writes, "K310", identityValues);
    EXPECT_LT(rig.clock.elapsed(), Milliseconds{100}) << "complete answers end each wait at once";

    const std::vector<zel::test::PrintedLine> lines = zel::test::decodeStream(rig.tcp.written()).lines();
    // Asserted before indexing lines[4], so a short report fails here instead of reading past the
    // end.
    ASSERT_GE(lines.size(), 15u);
    EXPECT_EQ(lines[0].text, "K310 Thermal/Impact Printer");
    EXPECT_EQ(lines[0].justification, zel::test::Justification::Centre);
    EXPECT_TRUE(lines[0].attributes.doubleHeight);
    EXPECT_EQ(lines[2].text, "Remote Diagnostics");
    EXPECT_EQ(lines[2].justification, zel::test::Justification::Left);
    EXPECT_TRUE(lines[2].attributes.emphasized);
    EXPECT_FALSE(lines[2].attributes.doubleHeight);
    EXPECT_EQ(lines[4].text, "Serial Number:           SN123456789");
    EXPECT_EQ(lines[4].station, 0x02) << "printed on the receipt station";
    EXPECT_FALSE(lines[4].attributes.emphasized);
}

TEST(Diagnostics, HeadingNamesTheCurrentModelWhateverItIs)
{
    ReportRig rig;
    rig.defs.sModelName = "K360";
    answerLikeTheVirtualPrinter(rig.tcp, zel::sim::standardRules(testIdentity()));
    rig.print();
    expectReport(rig.tcp.writes, "K360", identityValues);
}

TEST(Diagnostics, InputIsPurgedAfterTheStationSelectAndAfterEveryQuery)
{
    ReportRig rig;
    rig.print();
    std::vector<std::string> sequence;
    // Only sends and input purges are kept; the other transport calls do not matter to this order.
    for (const std::string &call : rig.tcp.calls)
        if (call == "Transmit" || call == "PurgeInComm")
            sequence.push_back(call);
    // Two sends, then a purge, then a send and a purge for each of the 11 queries, then five more
    // sends: 2 + 11 + 5 = 18 sends in all.
    std::vector<std::string> expected = {"Transmit", "Transmit", "PurgeInComm"};
    for (int query = 0; query < 11; ++query) {
        expected.push_back("Transmit");
        expected.push_back("PurgeInComm"); // what came late after the time-out
    }
    expected.insert(expected.end(), 5, "Transmit");
    EXPECT_EQ(sequence, expected);
}

TEST(Diagnostics, SilentPrinterGivesTheTimeOutPiecesAfterTwoSecondsPerQuery)
{
    ReportRig rig;
    rig.print();
    expectReport(rig.tcp.writes, "K310", timeOutValues);
    // Each query also gives a late answer a short quiet time after its 2 s.
    EXPECT_GE(rig.clock.elapsed(), Milliseconds{22000});
    EXPECT_LE(rig.clock.elapsed(), Milliseconds{26000});
}

TEST(Diagnostics, AnswerCompleteAfterHalfASecondEndsItsWaitThen)
{
    ReportRig rig;
    for (const zel::PrinterQuery &query : zel::printerQueries())
        rig.tcp.answer(zel::cmd::printerQuery(query.code), zel::sim::queryAnswer(testIdentity(), query.code),
                       Milliseconds{500});
    rig.print();
    expectReport(rig.tcp.writes, "K310", identityValues);
    EXPECT_GE(rig.clock.elapsed(), Milliseconds{5500});
    EXPECT_LT(rig.clock.elapsed(), Milliseconds{5700}) << "each wait ends when its answer is complete";
}

TEST(Diagnostics, ShortAnswerTimesOutWithoutShiftingTheNextValue)
{
    ReportRig rig;
    std::vector<zel::sim::Rule> rules = zel::sim::standardRules(testIdentity());
    // Checks that the first rule is the serial number query before erasing it, so the test
    // replaces the rule it means to.
    ASSERT_EQ(rules.front().trigger, hex("1D 49 40 23"));
    rules.erase(rules.begin());
    // Only the first 11 bytes of the serial number answer arrive, after 100 ms.
    rig.tcp.answer(hex("1D 49 40 23"), zel::sim::queryAnswer(testIdentity(), 0x23).substr(0, 11),
                   Milliseconds{100});
    answerLikeTheVirtualPrinter(rig.tcp, rules);
    rig.print();

    std::array<std::string, 11> values = identityValues;
    // Only the serial number takes its time-out piece; every later value comes from its own
    // answer.
    values[0] = timeOutValues[0];
    expectReport(rig.tcp.writes, "K310", values);
    // The begun answer gets 2 s more to come whole before it is dropped.
    EXPECT_GE(rig.clock.elapsed(), Milliseconds{4000});
    EXPECT_LT(rig.clock.elapsed(), Milliseconds{4200});
}

TEST(Diagnostics, ControlBytesInAnAnswerArePrintedAsQuestionMarks)
{
    ReportRig rig;
    zel::sim::PrinterIdentity identity = testIdentity();
    // Control bytes are embedded in the serial number to see how the report prints them.
    identity.serialNumber = "SN" + hex("1D 40 31") + "45" + hex("7F") + "6" + hex("00 0A");
    answerLikeTheVirtualPrinter(rig.tcp, zel::sim::standardRules(identity));
    rig.print();

    std::array<std::string, 11> values = identityValues;
    values[0] = "SN?@145?6??"; // the erase command loses its GS and prints as text; DEL too
    expectReport(rig.tcp.writes, "K310", values);
}

TEST(QueryPrinter, AnswerValueTakesAtMostTheCountAfterTheHeader)
{
    struct Case
    {
        Bytes answer;
        std::size_t count;
        Bytes value;
    };
    // answerValue drops the first byte as the header and takes up to count bytes after it: an
    // answer shorter than that gives what there is, and an empty answer or a lone header gives an
    // empty value.
    const Case cases[] = {
        {Bytes(zel::queryTimeoutText), 11, "Image Demo "},
        {Bytes(zel::queryTimeoutText), 4, "Imag"},
        {"#0123456789", 10, "0123456789"},
        {"#012345678", 10, "012345678"},
        {"#", 5, ""},
        {"", 5, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(zel::answerValue(c.answer, c.count), c.value) << c.answer;
}

TEST(QueryPrinter, BytesOfAnEarlierShortOrLongAnswerDoNotShiftTheNextAnswer)
{
    struct Case
    {
        const char *what;
        Bytes first;  // the answer to the serial number query, 12 bytes asked
        Bytes result; // what the query returns
    };
    const Case cases[] = {
        {"short", hex("23 53 4E"), Bytes(zel::queryTimeoutText)},
        {"long", hex("23") + "SN012345678XYZ", hex("23") + "SN012345678"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LinkRig rig(CommMode::Ethernet);
        rig.tcp.answer(hex("1D 49 40 23"), c.first, Milliseconds{100});
        rig.tcp.answer(hex("1D 49 40 A3"), hex("A3") + "3.05A", Milliseconds{300});
        EXPECT_EQ(zel::QueryPrinter(rig.link, hex("1D 49 40 23"), 12), c.result);
        EXPECT_EQ(zel::QueryPrinter(rig.link, hex("1D 49 40 A3"), 6), hex("A3") + "3.05A");
    }
}

// The report through the window's button: the busy box around it, nothing
// sent while another job holds the busy state.
TEST(DiagnosticsButton, RunsInsideTheBusyBoxAndNotWhileBusy)
{
    ShellRig rig;
    rig.defs.iCommMode = CommMode::Ethernet;
    rig.defs.sModelName = "K310";
    QPushButton *button = zel::findButton(rig.window, "cmdRemoteDiag");
    ASSERT_NE(button, nullptr);

    // While another job holds the busy state, the click sends nothing.
    rig.busy.hold();
    button->click();
    EXPECT_TRUE(rig.tcp.writes.empty()) << "the busy guard lets no second job start";
    rig.busy.release();

    // Writes sent when the busy state began and ended.
    std::vector<std::pair<bool, std::size_t>> changes;
    // The listener records the write count at each busy change: {true, 0} means busy began before
    // any write, and {false, 18} means it ended after all 18 sends.
    rig.busy.addListener([&](bool busy) { changes.emplace_back(busy, rig.tcp.writes.size()); });
    button->click();
    expectReport(rig.tcp.writes, "K310", timeOutValues);
    EXPECT_EQ(changes, (std::vector<std::pair<bool, std::size_t>>{{true, 0}, {false, 18}}));
}

TEST(DiagnosticsButton, LinkFailureEndsTheReportWithOneBox)
{
    ShellRig rig;
    rig.defs.iCommMode = CommMode::Ethernet;
    // Every send fails; the one queued Ok answers the single message box, and busy must be
    // released afterwards.
    rig.tcp.failTransmit = true;
    rig.prompter.answers.push_back(zel::MessageAnswer::Ok);
    zel::findButton(rig.window, "cmdRemoteDiag")->click();
    EXPECT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_FALSE(rig.busy.busy());
}

} // namespace
