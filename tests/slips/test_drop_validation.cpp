/*
 * Runs the drop validation and slip sample jobs against the link fakes for every model and every
 * way the printer answers the status request. For each run it checks the written stream, when the
 * slip end command went out, how many bytes stay unread, that Timer1 ends disabled, and where the
 * purges fall. SlipRig hooks beforeTransmit to stamp each slip end write with virtual time, and
 * rebuilds the order of purges and writes from the transport's call log. A triple loop walks the
 * job, model and answer tables with a fresh SlipRig each time. Two single tests cover a stale
 * answer byte and a partner edition's store line.
 */
#include "expected_stream.h"
#include "rule_answers.h"
#include "shell/date_time_strings.h"
#include "shell/global_defs.h"
#include "slips/drop_validation.h"
#include "slips/slip_sample.h"
#include "support/link_rig.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace zel::slips {
namespace {

using namespace std::chrono_literals;

const LocalDateTime slipMoment{2026, 12, 17, 8, 5, 9};

// A link rig that notes when the slip end command went out.
struct SlipRig
{
    SlipRig()
    {
        // Each slip end write is stamped with the virtual time elapsed, so a list with one entry
        // shows it went out exactly once, and when.
        rig.serial.beforeTransmit = [this](const Bytes &write) {
            if (write == hex("1D 03 03"))
                slipEndAt.push_back(rig.clock.elapsed());
        };
    }

    // Purges and writes in the order the job made them.
    std::vector<Bytes> purgesAndWrites() const
    {
        // Each Transmit call takes the next entry of writes in order; calls Purge, Transmit,
        // Transmit, Purge, Transmit give the trace purge, w0, w1, purge, w2.
        std::vector<Bytes> trace;
        std::size_t write = 0;
        for (const std::string &call : rig.serial.calls)
            if (call == "PurgeInComm")
                trace.push_back("purge");
            else if (call == "Transmit")
                trace.push_back(rig.serial.writes.at(write++));
        return trace;
    }

    void expectWrites(const char *file, const sim::NotationVariables &values)
    {
        const auto expected = test::loadExpectedStream(std::string(ZEL_EXPECTED_DIR "/") + file, values);
        const auto result = test::compareWrites(expected, rig.serial.writes);
        EXPECT_TRUE(result) << file << ": " << result.report;
    }

    zel::testing::LinkRig rig;
    std::vector<Milliseconds> slipEndAt;
};

// Purged before the first command and again just before the status request.
void expectPurges(const SlipRig &slip)
{
    const std::vector<Bytes> trace = slip.purgesAndWrites();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.front(), "purge");
    const auto statusRequest = std::find(trace.begin(), trace.end(), hex("1B 76"));
    ASSERT_NE(statusRequest, trace.end());
    // The entry just before ESC v must be the second of the two purges.
    EXPECT_EQ(*(statusRequest - 1), "purge");
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "purge"), 2);
}

struct AnswerCase
{
    const char *name;
    const char *rules;      // the printer's answer to ESC v
    Milliseconds slipEndAt; // when 1D 03 03 goes out
    std::size_t leftUnread; // bytes waiting after the job
};

// The wait ends at the answer or at 10000 ms, whichever comes first; since the job never reads the
// status byte, a timely answer leaves 1 byte waiting, while one due at 10500 ms has not yet
// arrived when the job ends.
const AnswerCase answerCases[] = {
    {"answer at once", "on 1B 76 send 00", 0ms, 1},
    {"answer just before the limit", "on 1B 76 after 9900ms send 40", 9900ms, 1},
    {"silent printer", "", 10000ms, 0},
    {"answer after the limit", "on 1B 76 after 10500ms send 00", 10000ms, 0},
};

struct ModelCase
{
    const char *name;
    void (*setModel)(GlobalDefs &);
    const char *dropValidationFile;
    const char *slipSampleFile;
};

// L410 and K330 share the slip sample stream, and K330 and K310 share the drop validation stream.
const ModelCase modelCases[] = {
    {"L410", [](GlobalDefs &defs) { defs.bModelL410 = true; }, "drop-validation-l410.txt",
     "slip-sample-dc4.txt"},
    {"K330", [](GlobalDefs &defs) { defs.bModelK330 = true; }, "drop-validation-other.txt",
     "slip-sample-dc4.txt"},
    {"K310", [](GlobalDefs &defs) { defs.bModelK310 = true; }, "drop-validation-other.txt",
     "slip-sample-plain.txt"},
};

// Each job with its model form and the values its stream takes.
struct JobCase
{
    const char *name;
    std::int16_t iClampDelay;
    const char *(*file)(const ModelCase &);
    sim::NotationVariables values;
    void (*run)(PrinterLink &, const GlobalDefs &);
};

// CLAMP is iClampDelay as one byte: 20 gives 14 and 1 gives 01.
const JobCase jobCases[] = {
    {"drop validation",
     20,
     [](const ModelCase &model) { return model.dropValidationFile; },
     {{"CLAMP", hex("14")}, {"DATE", "03-07-2026"}},
     [](PrinterLink &link, const GlobalDefs &defs) { dropVal(link, defs); }},
    // The store line takes the clock, not sDate.
    {"slip sample",
     1,
     [](const ModelCase &model) { return model.slipSampleFile; },
     {{"CLAMP", hex("01")}, {"NAME", "      Zel"}, {"DATE", "12-17-2026"}, {"TIME", "08:05:09"}},
     [](PrinterLink &link, const GlobalDefs &defs) { column42_1(link, defs, slipMoment); }},
};

TEST(DropValidationAndSlipSample, PrintThenEndTheSlipOnceWhateverThePrinterAnswers)
{
    // Two jobs times three models times four answers make 24 runs, each on a fresh SlipRig.
    for (const JobCase &job : jobCases)
        for (const ModelCase &model : modelCases)
            for (const AnswerCase &answer : answerCases) {
                SCOPED_TRACE(std::string(job.name) + ", " + model.name + ", " + answer.name);
                SlipRig slip;
                zel::testing::answerByRules(slip.rig.serial, answer.rules);
                GlobalDefs defs;
                model.setModel(defs);
                defs.iClampDelay = job.iClampDelay;
                // sDate supplies the drop validation's DATE value.
                defs.sDate = "03-07-2026";
                job.run(slip.rig.link, defs);
                slip.expectWrites(job.file(model), job.values);
                EXPECT_EQ(slip.slipEndAt, std::vector<Milliseconds>{answer.slipEndAt});
                EXPECT_EQ(slip.rig.serial.waiting(), answer.leftUnread) << "the status byte is never read";
                EXPECT_FALSE(slip.rig.link.Timer1().Enabled());
                expectPurges(slip);
            }
}

TEST(DropValidation, AByteFromBeforeTheRequestDoesNotEndTheWait)
{
    SlipRig slip;
    // The 00 answers a write sent before the status request, so it must not count as the status;
    // the slip end then waits the full 10000 ms, as with a silent printer.
    slip.rig.serial.answer(hex("1B 63 30 01"), hex("00"));
    GlobalDefs defs;
    defs.bModelL410 = true;
    defs.iClampDelay = 5;
    defs.sDate = "03-07-2026";
    dropVal(slip.rig.link, defs);
    EXPECT_EQ(slip.slipEndAt, std::vector<Milliseconds>{10000ms});
}

TEST(SlipSample, PartnerEditionNamesItsStore)
{
    SlipRig slip;
    GlobalDefs defs;
    // Only the partner flag is set, with no model flag; the shared stream then carries the
    // partner's store name, and CLAMP 10 is 0A.
    defs.bModelRQ130 = true;
    defs.iClampDelay = 10;
    slip.rig.serial.answer(hex("1B 76"), hex("00"));
    column42_1(slip.rig.link, defs, slipMoment);
    slip.expectWrites(
        "slip-sample-dc4.txt",
        {{"CLAMP", hex("0A")}, {"NAME", "    Morvan-Delkart"}, {"DATE", "12-17-2026"}, {"TIME", "08:05:09"}});
}

} // namespace
} // namespace zel::slips
