// The page-mode bank check on a recording transport in virtual time: the page
// per model, and what the printer's report (or its silence) does after it.
#include "expected_stream.h"
#include "link/link_error.h"
#include "shell/global_defs.h"
#include "slips/bank_check.h"
#include "slips/clamp_delay.h"
#include "stream_decoder.h"
#include "support/link_rig.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace zel::slips {
namespace {

using namespace std::chrono_literals;

// The bytes the job writes as the slip end; the rig compares each whole write with them to time
// the slip end and to count it.
const Bytes slipEnd = hex("1D 03 03");

// The page for a model, then the lines in `after`.
test::ExpectedStream pageThen(const char *pageFile, const std::string &payee, const std::string &after,
                              std::uint8_t clamp = 5)
{
    // The expected stream includes the model's page file and then appends the lines in `after`,
    // with CLAMP and PAYEE filling that file's variables, so a case changes only the clamp byte,
    // the payee or the trailing lines.
    return test::parseExpectedStream(std::string("INCLUDE ") + pageFile + "\n" + after,
                                     {{"CLAMP", byte(clamp)}, {"PAYEE", payee}}, ZEL_EXPECTED_DIR, pageFile);
}

// Both payees are padded with 21 blanks ahead of the name, and the page prints PAYEE as given.
const std::string makerPayee = std::string(21, ' ') + "Zel";
const std::string partnerPayee = std::string(21, ' ') + "Morvan-Delkart";

// One bank check job on a fresh LinkRig, starting as an L410 with a clamp delay of 5; a test
// changes defs or the transport before run().
struct BankCheckRig
{
    BankCheckRig()
    {
        defs.iClampDelay = 5;
        defs.bModelL410 = true;
        // Records the virtual time at which the slip end is written, so a test can check how long
        // the job waited for a report. A test that replaces this hook, as the link failure test
        // does, loses that record.
        rig.serial.beforeTransmit = [this](const Bytes &data) {
            if (data == slipEnd)
                slipEndAt = rig.clock.elapsed();
        };
    }
    void run() { bankcheckPgMode(rig.link, defs); }
    // Calls after the last purge, by name.
    std::vector<std::string> callsAfterLastPurge() const
    {
        const auto &calls = rig.serial.calls;
        // base() turns the reverse iterator at the last purge into one pointing just past it, so
        // the returned calls start after the purge; with no purge, base() is begin() and every
        // call is returned.
        const auto lastPurge = std::find(calls.rbegin(), calls.rend(), "PurgeInComm").base();
        return {lastPurge, calls.end()};
    }

    zel::testing::LinkRig rig;
    GlobalDefs defs;
    // Stays empty when no slip end is written.
    std::optional<Milliseconds> slipEndAt;
};

TEST(BankCheck, ThePagePerModelThenTheSlipEndWhenThePrinterStaysSilent)
{
    struct ModelCase
    {
        const char *name;
        // A pointer to the GlobalDefs flag to set, so one loop covers every model.
        bool GlobalDefs::*model;
        bool rq130;
        const char *pageFile;
        const std::string &payee;
    };
    const ModelCase models[] = {
        {"L410", &GlobalDefs::bModelL410, false, "bank-check.txt", makerPayee},
        {"K330", &GlobalDefs::bModelK330, false, "bank-check-k330.txt", makerPayee},
        {"K310", &GlobalDefs::bModelK310, false, "bank-check.txt", makerPayee},
        {"L410 in the RQ130 edition", &GlobalDefs::bModelL410, true, "bank-check-k330.txt", partnerPayee},
    };
    for (const ModelCase &model : models) {
        SCOPED_TRACE(model.name);
        BankCheckRig check;
        // The rig turns on the L410 flag, so it is cleared first; otherwise two model flags could
        // be on at once.
        check.defs.bModelL410 = false;
        check.defs.*model.model = true;
        check.defs.bModelRQ130 = model.rq130;
        check.run();

        const auto result = test::compareWrites(pageThen(model.pageFile, model.payee, "W GS ETX 03\n"),
                                                check.rig.serial.writes);
        EXPECT_TRUE(result) << result.report;
        EXPECT_EQ(check.rig.serial.calls.front(), "PurgeInComm");
        const std::vector<std::string> afterPurge = check.callsAfterLastPurge();
        // The one transmit after the last purge is the slip end; the page goes out before that
        // purge.
        EXPECT_EQ(std::count(afterPurge.begin(), afterPurge.end(), "Transmit"), 1)
            << "the page is sent before the last purge, the slip end after it";
        // With a silent printer the slip end comes after the full 15 s wait.
        EXPECT_EQ(check.slipEndAt, 15000ms);
        EXPECT_FALSE(check.rig.link.Timer1().Enabled());
        const test::DecodedStream decoded = test::decodeStream(check.rig.serial.written());
        EXPECT_TRUE(decoded.ok()) << decoded.error;
    }
}

TEST(BankCheck, APrinterReportAfterThePageEndsTheWaitAndStaysUnread)
{
    struct ReportCase
    {
        const char *name;
        Milliseconds delay; // after station select 1, the last command but two
        bool slipEndSent;
        Milliseconds jobEnd;
    };
    // A report inside the 15 s wait ends the job when it arrives: at 14900ms the job ends at
    // 14900ms with no slip end. At 15100ms the wait has already run out, so the job ends at
    // 15000ms and sends the slip end.
    const ReportCase reports[] = {
        {"report after 1 s", 1000ms, false, 1000ms},
        {"report just inside the wait", 14900ms, false, 14900ms},
        // Sent inside the write: the purge after the page drops it.
        {"report before the final purge", 0ms, true, 15000ms},
        {"report after the wait", 15100ms, true, 15000ms},
    };
    for (const ReportCase &report : reports) {
        SCOPED_TRACE(report.name);
        BankCheckRig check;
        check.rig.serial.answer(hex("1B 63 30 01"), hex("47"), report.delay);
        check.run();

        const std::string after = report.slipEndSent ? "W GS ETX 03\n" : "";
        const auto result =
            test::compareWrites(pageThen("bank-check.txt", makerPayee, after), check.rig.serial.writes);
        EXPECT_TRUE(result) << result.report;
        EXPECT_EQ(check.rig.clock.elapsed(), report.jobEnd);
        EXPECT_EQ(check.rig.serial.callCount("ReadData"), 0) << "the report is never read";
        // A report that ended the wait is still waiting as its one byte; where the slip end was
        // sent, the report was either purged or not yet delivered.
        EXPECT_EQ(check.rig.serial.waiting(), report.slipEndSent ? 0u : 1u);
        EXPECT_FALSE(check.rig.link.Timer1().Enabled());
    }
}

TEST(BankCheck, AnyByteValueCountsAsTheReport)
{
    // Bytes("1") is the character one, not the value 1.
    for (const Bytes &report : {hex("00"), hex("FF"), hex("0D"), Bytes("1")}) {
        BankCheckRig check;
        check.rig.serial.answer(hex("1B 63 30 01"), report, 200ms);
        check.run();
        // Whatever the byte, it ends the wait, so no slip end is written.
        EXPECT_EQ(std::count(check.rig.serial.writes.begin(), check.rig.serial.writes.end(), slipEnd), 0)
            << sim::toHex(report);
    }
}

TEST(BankCheck, SendsTheClampDelayTheOperatorChose)
{
    for (const ClampDelayOption &option : clampDelayOptions) {
        SCOPED_TRACE(option.caption);
        BankCheckRig check;
        // The page carries the option's value as the single CLAMP byte, cast to the same 8-bit
        // value the expected stream uses.
        check.defs.iClampDelay = static_cast<std::int16_t>(option.value);
        check.run();
        const auto clamp = static_cast<std::uint8_t>(option.value);
        const auto result = test::compareWrites(
            pageThen("bank-check.txt", makerPayee, "W GS ETX 03\n", clamp), check.rig.serial.writes);
        EXPECT_TRUE(result) << result.report;
    }
}

TEST(BankCheck, ALinkFailureEndsTheJobWithTheLinkError)
{
    BankCheckRig check;
    // This replaces the rig's hook, so slipEndAt is not recorded; the transport is set to fail
    // once the job writes 0C.
    check.rig.serial.beforeTransmit = [&check](const Bytes &data) {
        if (data == hex("0C"))
            check.rig.serial.failTransmit = true;
    };
    EXPECT_THROW(check.run(), LinkError);
    // The failure ends the job before the slip end is written.
    EXPECT_EQ(std::count(check.rig.serial.writes.begin(), check.rig.serial.writes.end(), slipEnd), 0);
}

} // namespace
} // namespace zel::slips
