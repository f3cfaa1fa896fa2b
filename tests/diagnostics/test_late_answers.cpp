// The diagnostics report against a printer that answers late, in virtual
// time: an answer that misses its query's 2 s is let in and dropped before
// the next query, so no value is ever bytes of another query's answer.
#include "link/commands.h"
#include "report_fixture.h"
#include "shell/diagnostics_report.h"
#include "shell/global_defs.h"
#include "shell/query_printer.h"
#include "support/expected_stream.h"
#include "support/link_rig.h"

#include <gtest/gtest.h>
#include <iostream>
#include <stdexcept>

namespace zel {
namespace {

using namespace std::chrono_literals;
using testing::identityValues;
using testing::testIdentity;

const std::array<std::string, 11> timeOutValues = {
    "Image Demo ", "Image Demo      ", "Image",     "Image",      "Image Dem", "Image Dem",
    "Image Dem",   "Image Dem",        "Image Dem", "Image Demo", "Image Demo"};

struct LateRig : testing::LinkRig
{
    LateRig() : LinkRig(CommMode::Ethernet) { defs.sModelName = "K310"; }

    // Every query is answered whole, `late` after it was sent.
    void answerEveryQueryAfter(Milliseconds late)
    {
        for (const PrinterQuery &query : printerQueries())
            tcp.answer(cmd::printerQuery(query.code), sim::queryAnswer(testIdentity(), query.code), late);
    }

    void print() { printRemoteDiagnostics(link, defs); }

    void expectReport(const std::array<std::string, 11> &values)
    {
        const test::StreamComparison comparison =
            test::compareWrites(testing::expectedReport("K310", values), tcp.writes);
        EXPECT_TRUE(comparison) << comparison.report;
    }

    GlobalDefs defs;
};

TEST(DiagnosticsLateAnswers, AnswersAFewTenthsLateNeverLandUnderAnotherLabel)
{
    for (const Milliseconds late : {2100ms, 2200ms, 2300ms}) {
        SCOPED_TRACE(late.count());
        LateRig rig;
        rig.answerEveryQueryAfter(late);
        rig.print();
        rig.expectReport(timeOutValues);
    }
}

TEST(DiagnosticsLateAnswers, AnAnswerBegunBeforeTheTimeOutIsWaitedForWhole)
{
    // The serial number comes in two pieces, the last a second after its
    // time-out; every other answer comes after half a second, so the rest
    // would fall into a later query's wait.
    LateRig rig;
    const Bytes serialNumber = sim::queryAnswer(testIdentity(), 0x23);
    for (const PrinterQuery &query : printerQueries())
        if (query.code != 0x23)
            rig.tcp.answer(cmd::printerQuery(query.code), sim::queryAnswer(testIdentity(), query.code),
                           500ms);
    rig.tcp.answer(cmd::printerQuery(0x23), serialNumber.substr(0, 5), 1900ms);
    rig.tcp.answer(cmd::printerQuery(0x23), serialNumber.substr(5), 3000ms);
    rig.print();

    std::array<std::string, 11> values = identityValues;
    values[0] = timeOutValues[0];
    rig.expectReport(values);
}

TEST(DiagnosticsLateAnswers, ASilentPrinterGetsItsReportWithinTwentySixSeconds)
{
    LateRig rig;
    rig.print();
    rig.expectReport(timeOutValues);
    EXPECT_GE(rig.clock.elapsed(), 22s);
    EXPECT_LE(rig.clock.elapsed(), 26s);
}

TEST(DiagnosticsLateAnswers, StrayBytesStretchTheReportToAtMostFourSecondsAQuery)
{
    // A stray byte every 400 ms, all through the report: too few in a
    // query's 2 s for any answer, and never quiet for long, so every query
    // waits its 2 s and then the 2 s an answer that has begun gets.
    LateRig rig;
    for (int tick = 1; tick <= 150; ++tick)
        rig.clock.after(tick * 400ms, [&rig] { rig.tcp.receive("7"); });
    rig.print();
    rig.expectReport(timeOutValues);
    std::cout << "report with stray bytes: " << rig.clock.elapsed().count() << " ms\n";
    EXPECT_GT(rig.clock.elapsed(), 26s);
    EXPECT_LE(rig.clock.elapsed(), 44s);
}

TEST(DiagnosticsLateAnswers, AFloodingPrinterDoesNotHoldTheQueryForEver)
{
    // A byte every 200 ms for a minute, from just before the time-out: the
    // query gives up 2 s after its time-out and drops what came.
    LateRig rig;
    rig.tcp.beforeTransmit = [&](const Bytes &data) {
        if (data == cmd::printerQuery(0xA3))
            for (int tick = 0; tick < 300; ++tick)
                rig.clock.after(1900ms + tick * 200ms, [&rig] { rig.tcp.receive("7"); });
    };
    EXPECT_EQ(QueryPrinter(rig.link, cmd::printerQuery(0xA3), 6), Bytes(queryTimeoutText));
    EXPECT_EQ(rig.clock.elapsed(), 4s);
    EXPECT_EQ(rig.tcp.waiting(), 0u);
}

// A printer that floods from just after the query's time-out: every look at
// the input, a millisecond after the one before, finds more.
class FloodAfterTimeOut final : public Transport
{
public:
    explicit FloodAfterTimeOut(testing::VirtualClock &clock) : clock_(clock) {}

    void InitComm(const ConnectionSettings &) override {}
    bool PortOpen() override { return true; }
    void CloseComm() override {}
    void Transmit(const Bytes &) override { sentAt_ = clock_.now(); }
    Bytes ReadData(std::int16_t) override { return {}; }
    std::int32_t InputDataLen() override
    {
        clock_.advance(1ms);
        if (clock_.now() - sentAt_ > Milliseconds{60000})
            throw std::runtime_error("the query never stops looking");
        return clock_.now() - sentAt_ > Milliseconds{2000} ? ++waiting_ : 0;
    }
    void PurgeInComm() override { waiting_ = 0; }
    void PurgeOutComm() override {}
    bool CommIsBusy() override { return false; }

private:
    testing::VirtualClock &clock_;
    TimePoint sentAt_{};
    std::int32_t waiting_ = 0;
};

TEST(DiagnosticsLateAnswers, AnEndlessFloodAfterTheTimeOutEndsAtTheLimit)
{
    LateRig rig;
    FloodAfterTimeOut printer(rig.clock);
    PrinterLink link{rig.iCommMode, rig.settings,
                     LinkServices{rig.clock, rig.pump, rig.prompter, rig.program, rig.chooser, rig.busy},
                     LinkTransports{printer, printer, printer}};
    EXPECT_EQ(QueryPrinter(link, cmd::printerQuery(0xA3), 6), Bytes(queryTimeoutText));
    EXPECT_GE(rig.clock.elapsed(), 4s);
    EXPECT_LT(rig.clock.elapsed(), 4100ms);
}

} // namespace
} // namespace zel
