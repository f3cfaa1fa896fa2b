// The check-back endorsement with its paper sensor polling and the
// read-and-endorse cycle, against the link fakes in virtual time.
#include "expected_stream.h"
#include "link/link_error.h"
#include "rule_answers.h"
#include "shell/global_defs.h"
#include "slip_test_support.h"
#include "slips/check_back_endorsement.h"
#include "support/link_rig.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>

namespace zel::slips {
namespace {

using namespace std::chrono_literals;

// The carriage return that ends a MICR line as the printer sends it.
const Bytes cr = hex("0D");

Bytes blanks(std::size_t count)
{
    return Bytes(count, ' ');
}

// An L410 with a clamp delay of 5 on one LinkRig; tests that need a fresh transport per case build
// their own LinkRig and pass it with these defs.
class CheckFrank : public ::testing::Test
{
protected:
    CheckFrank()
    {
        defs.iClampDelay = 5;
        defs.bModelL410 = true;
        defs.sModelName = "L410";
    }

    void becomeK330()
    {
        // The L410 flag is cleared too, so only one model flag is on.
        defs.bModelL410 = false;
        defs.bModelK330 = true;
        defs.sModelName = "K330";
    }
    void printerAnswers(std::string_view rules)
    {
        // The rules answer on the rig's transport, and those with answers in turn are scheduled on
        // the rig's clock.
        zel::testing::answerByRules(rig.serial, rules, &rig.clock);
    }
    // Queues Ok answers up to `count` for the prompter; resize keeps answers already queued.
    void expectBoxes(std::size_t count) { rig.prompter.answers.resize(count, MessageAnswer::Ok); }
    EndorsementServices services() { return {rig.link, defs, rig.prompter}; }
    void expectWrites(const char *file, const sim::NotationVariables &extra = {})
    {
        // CLAMP matches the fixture's delay of 5; `extra` adds the file's other variables.
        sim::NotationVariables variables{{"CLAMP", byte(5)}};
        variables.insert(extra.begin(), extra.end());
        zel::testing::expectWrittenStream(file, rig.serial.writes, variables);
    }
    // The writes from the left justification after the endorsement on.
    std::vector<std::string> pollWrites() const
    {
        const auto &writes = rig.serial.writes;
        const auto justify = std::find(writes.rbegin(), writes.rend(), hex("1B 61 00"));
        std::vector<std::string> tail;
        // prev of base() is the found write itself, so the tail starts with 1B 61 00 and runs to
        // the last write.
        for (auto write = std::prev(justify.base()); write != writes.end(); ++write)
            tail.push_back(toHex(*write));
        return tail;
    }

    zel::testing::LinkRig rig;
    GlobalDefs defs;
};

TEST_F(CheckFrank, L410EndorsementWithTheStartClampDelay)
{
    printerAnswers("on 1B 76 send 00");
    micrEndorseL410(services());
    expectWrites("frank-l410-answered.txt");
    // A printer that answers clear gets no prompt.
    EXPECT_TRUE(rig.prompter.shown.empty());
}

TEST_F(CheckFrank, TheClampDelayIsTheOneSet)
{
    // The option buttons' values, in tenths of a second.
    for (const std::int16_t tenths : {1, 10, 20}) {
        SCOPED_TRACE(tenths);
        zel::testing::LinkRig fresh;
        // No clock is given, which answerByRules accepts only when each rule's single answer
        // repeats; it throws otherwise.
        zel::testing::answerByRules(fresh.serial, "on 1B 76 send 00");
        defs.iClampDelay = tenths;
        micrEndorseL410({fresh.link, defs, fresh.prompter});
        zel::testing::expectWrittenStream("frank-l410-answered.txt", fresh.serial.writes,
                                          {{"CLAMP", byte(static_cast<std::uint8_t>(tenths))}});
    }
}

TEST_F(CheckFrank, OtherModelsPrintTheRightHandRows)
{
    struct MakerCase
    {
        const char *name;
        bool bModelRQ130;
        Bytes maker;
    };
    const MakerCase makers[] = {
        {"maker", false, blanks(21) + "Zel"},
        {"partner", true, blanks(18) + "Morvan-Delkart"},
    };
    becomeK330();
    for (const MakerCase &maker : makers) {
        SCOPED_TRACE(maker.name);
        zel::testing::LinkRig fresh;
        zel::testing::answerByRules(fresh.serial, "on 1B 76 send 00");
        defs.bModelRQ130 = maker.bModelRQ130;
        micrEndorseL410({fresh.link, defs, fresh.prompter});
        // MAKER fills the right-hand row, padded ahead of the name.
        zel::testing::expectWrittenStream("frank-other-answered.txt", fresh.serial.writes,
                                          {{"CLAMP", byte(5)}, {"MAKER", maker.maker}});
    }
}

TEST_F(CheckFrank, ThePartnerFlagDoesNotChangeTheL410Rows)
{
    // The L410 rows ignore the partner flag, so the same file is expected as without it.
    defs.bModelRQ130 = true;
    printerAnswers("on 1B 76 send 00");
    micrEndorseL410(services());
    expectWrites("frank-l410-answered.txt");
}

// One polling scenario: the printer's rules, the writes from the left justification on, the
// prompts shown and the virtual time at the end.
struct PollCase
{
    const char *name;
    const char *rules;
    std::vector<std::string> writes; // from the left justification after the rows on
    std::vector<Message> boxes;
    Milliseconds elapsed;
};

// Lets GoogleTest print a case by its name alone.
void PrintTo(const PollCase &poll, std::ostream *out)
{
    *out << poll.name;
}

const Message silentBox = paperStatusSilentMessage();

// The first answer is never tested; each later answer with bit 6 set (40, 41) brings a 14 02 write
// and another request, and a clear one (00, BF) brings station select and the slip end. Times add
// up: 9900 + 9900 + 500 = 20300ms. With no first answer, or one at 10500ms, the 10 s wait runs out
// and only the slip end follows. Silence after an answer gives a 10 s wait and the silent box, so
// an answer at 200ms ends at 10200ms.
const PollCase pollCases[] = {
    {"clear at once",
     "on 1B 76 send 00 | send 00",
     {"1B 61 00", "1B 76", "1B 76", "1B 63 30 01", "1D 03 03"},
     {},
     0ms},
    {"bit 6 twice, then clear",
     "on 1B 76 send 00 | send 40 | send 40 | send 00",
     {"1B 61 00", "1B 76", "1B 76", "14 02", "1B 76", "14 02", "1B 76", "1B 63 30 01", "1D 03 03"},
     {},
     0ms},
    {"the first answer is not tested",
     "on 1B 76 send 40 | send 00",
     {"1B 61 00", "1B 76", "1B 76", "1B 63 30 01", "1D 03 03"},
     {},
     0ms},
    {"bit 6, not the whole byte",
     "on 1B 76 send 00 | send 41 | send BF",
     {"1B 61 00", "1B 76", "1B 76", "14 02", "1B 76", "1B 63 30 01", "1D 03 03"},
     {},
     0ms},
    {"answers after a while",
     "on 1B 76 after 9900ms send 00 | after 9900ms send 40 | after 500ms send 00",
     {"1B 61 00", "1B 76", "1B 76", "14 02", "1B 76", "1B 63 30 01", "1D 03 03"},
     {},
     20300ms},
    {"no answer", "", {"1B 61 00", "1B 76", "1D 03 03"}, {}, 10000ms},
    {"first answer too late",
     "on 1B 76 after 10500ms send 00",
     {"1B 61 00", "1B 76", "1D 03 03"},
     {},
     10000ms},
    {"silent after the first answer",
     "on 1B 76 after 200ms send 00 then silent",
     {"1B 61 00", "1B 76", "1B 76", "1D 03 03"},
     {silentBox},
     10200ms},
    {"silent after bit 6",
     "on 1B 76 send 00 | send 40 then silent",
     {"1B 61 00", "1B 76", "1B 76", "14 02", "1B 76", "1D 03 03"},
     {silentBox},
     10000ms},
};

// Joins the fixture with the parameter, so each poll case runs on a fixture of its own.
class PaperStatusPolling : public CheckFrank, public ::testing::WithParamInterface<PollCase>
{
};

TEST_P(PaperStatusPolling, AsksUntilBitSixIsClear)
{
    const PollCase &poll = GetParam();
    printerAnswers(poll.rules);
    // One Ok answer for each box the case expects.
    expectBoxes(poll.boxes.size());
    micrEndorseL410(services());
    EXPECT_EQ(pollWrites(), poll.writes);
    EXPECT_EQ(rig.prompter.shown, poll.boxes);
    EXPECT_EQ(rig.clock.elapsed(), poll.elapsed);
}

INSTANTIATE_TEST_SUITE_P(Answers, PaperStatusPolling, ::testing::ValuesIn(pollCases),
                         [](const ::testing::TestParamInfo<PollCase> &info) {
                             // "bit 6, not the whole byte" becomes "bit_6__not_the_whole_byte".
                             return zel::testing::testCaseName(info.param.name);
                         });

TEST_F(CheckFrank, EveryRequestFollowsAPurge)
{
    printerAnswers("on 1B 76 send 00 | send 40 | send 00");
    micrEndorseL410(services());
    std::size_t transmits = 0;
    bool purgedSinceTheLastWrite = false;
    // Walks the calls in order and finds the write of each Transmit by counting Transmit calls.
    for (const std::string &call : rig.serial.calls) {
        if (call == "PurgeInComm")
            purgedSinceTheLastWrite = true;
        if (call != "Transmit")
            continue;
        if (rig.serial.writes[transmits] == hex("1B 76")) {
            EXPECT_TRUE(purgedSinceTheLastWrite) << "request " << transmits;
        }
        purgedSinceTheLastWrite = false;
        ++transmits;
    }
    // Three requests here, each after its own purge, plus the purge at the start make four.
    EXPECT_EQ(rig.serial.callCount("PurgeInComm"), 4) << "one at the start, one before each ESC v";
}

TEST_F(CheckFrank, APrinterReportingBitSixIsAskedUntilItClearsHoweverLongItTakes)
{
    // Ninety answers with bit 6 set, one a second, then a clear one.
    std::string rule = "on 1B 76 send 00";
    // The first answer is untested, then 90 answers with bit 6 set, each followed by 14 02 and a
    // new request, and a final clear one: 92 requests in all.
    for (int i = 0; i < 90; ++i)
        rule += " | after 1000ms send 40";
    rule += " | send 00";
    printerAnswers(rule);
    micrEndorseL410(services());
    const auto &writes = rig.serial.writes;
    EXPECT_TRUE(rig.prompter.shown.empty());
    EXPECT_EQ(std::count(writes.begin(), writes.end(), hex("1B 76")), 92);
    EXPECT_EQ(std::count(writes.begin(), writes.end(), hex("14 02")), 90);
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes[writes.size() - 2], hex("1B 63 30 01"));
    EXPECT_EQ(writes.back(), hex("1D 03 03"));
    // Ninety one-second pauses take at least 90 s of virtual time.
    EXPECT_GE(rig.clock.elapsed(), 90s);
}

TEST_F(CheckFrank, TheMicrLineIsRightJustifiedBehindBlanks)
{
    struct PadCase
    {
        Bytes line;
        std::size_t blanks;
    };
    // Short lines are padded to 11 bytes, counting the CR: a CR alone gets 10 blanks, "12345678"
    // plus CR (9 bytes) gets 2, "12345" gets 6; lines of 11 bytes or more get none.
    const PadCase pads[] = {
        {cr, 10},     {"12345678" + cr, 2},          {"123456789" + cr, 1}, {"1234567890" + cr, 0},
        {"12345", 6}, {"(021)123456789'0&" + cr, 0},
    };
    printerAnswers("on 1B 76 send 00");
    for (const PadCase &pad : pads) {
        SCOPED_TRACE(toHex(pad.line));
        rig.serial.writes.clear();
        defs.sMicrLine = pad.line;
        micrEndorseL410(services());
        const auto &writes = rig.serial.writes;
        // The heading is 23 blanks, "MICR Data:" and a line feed; the justification and padding
        // follow it directly.
        const auto heading = std::find(writes.begin(), writes.end(), blanks(23) + "MICR Data:" + hex("0A"));
        ASSERT_NE(heading, writes.end());
        ASSERT_EQ(*(heading + 1), hex("1B 61 02"));
        // Each blank is expected as a write of its own.
        std::vector<Bytes> expected(pad.blanks, " ");
        expected.push_back(pad.line + hex("0A"));
        expected.push_back(hex("1B 61 00"));
        EXPECT_EQ(std::vector<Bytes>(heading + 2, heading + 2 + static_cast<std::ptrdiff_t>(expected.size())),
                  expected);
    }
}

TEST_F(CheckFrank, ReadAndEndorsePrintsTheLineAsRead)
{
    becomeK330();
    // The read answer is status 00 and then the line up to its CR; the "X" after the CR is not
    // kept, as sMicrLine shows.
    printerAnswers(R"(on 1B 77 01 after 2000ms send 00 "(1234)78" CR "X"
                      on 1B 76 send 00)");
    FullCycle(services());
    const Bytes line = "(1234)78" + cr;
    expectWrites("read-endorse-k330.txt", {{"MAKER", blanks(21) + "Zel"}, {"LINE", line}});
    // The line as read, CR included, is stored in defs.
    EXPECT_EQ(defs.sMicrLine, line);
    EXPECT_TRUE(rig.prompter.shown.empty());
}

TEST_F(CheckFrank, ReadAndEndorseStatusBoxesAreCriticalAndTheCycleGoesOn)
{
    struct StatusCase
    {
        std::uint8_t status;
        const char *text;
    };
    // Statuses 01 and 04 have their own texts; any other non-zero status, as 02 or 31, gets the
    // unknown text. Each is a critical box with Ok, and the cycle still prints the line.
    const StatusCase statuses[] = {
        {0x01, "Bad MICR Read. "},
        {0x04, "Printer Does Not Detect MICR Characters. "},
        {0x02, "Unknown MICR read error."},
        {0x31, "Unknown MICR read error."},
    };
    for (const StatusCase &status : statuses) {
        SCOPED_TRACE(status.text);
        zel::testing::LinkRig fresh;
        // The status byte in hex, the line, then a second rule for the paper poll on a new line.
        zel::testing::answerByRules(fresh.serial, "on 1B 77 01 send " + toHex(byte(status.status)) +
                                                      " \"12\" CR\non 1B 76 send 00");
        fresh.prompter.answers = {MessageAnswer::Ok};
        FullCycle({fresh.link, defs, fresh.prompter});
        EXPECT_EQ(fresh.prompter.shown, (std::vector<Message>{{status.text, "MICR Error",
                                                               MessageIcon::Critical, MessageButtons::Ok}}));
        EXPECT_EQ(defs.sMicrLine, "12" + cr);
        EXPECT_NE(std::find(fresh.serial.writes.begin(), fresh.serial.writes.end(), "12" + cr + hex("0A")),
                  fresh.serial.writes.end())
            << "the line is printed in the endorsement";
    }
}

TEST_F(CheckFrank, ReadAndEndorseWithoutAStatusSendsTheSlipEndAfterThirtySeconds)
{
    defs.sMicrLine = "old" + cr;
    // The answer at 30500ms comes after the 30 s wait, so the job gives up at 30000ms, keeps the
    // old line and shows one critical box.
    printerAnswers(R"(on 1B 77 01 after 30500ms send 00 "1" CR)");
    expectBoxes(1);
    FullCycle(services());
    expectWrites("read-endorse-silent.txt");
    EXPECT_EQ(rig.clock.elapsed(), 30000ms);
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_EQ(rig.prompter.shown.front().icon, MessageIcon::Critical);
    EXPECT_EQ(rig.prompter.shown.front().title, "MICR Error");
    EXPECT_EQ(defs.sMicrLine, "old" + cr);
}

TEST_F(CheckFrank, ReadAndEndorseKeepsAnIncompleteLineAndSaysSo)
{
    // The line ends in ESC instead of CR; it comes back as "98?" with an information box rather
    // than being dropped.
    printerAnswers(R"(on 1B 77 01 send 00 "98" ESC
                      on 1B 76 send 00)");
    expectBoxes(1);
    FullCycle(services());
    EXPECT_EQ(rig.prompter.shown,
              (std::vector<Message>{{"MICR data read may be incomplete", "MICR Read Warning",
                                     MessageIcon::Information, MessageButtons::Ok}}));
    EXPECT_EQ(defs.sMicrLine, "98?");
    EXPECT_EQ(rig.clock.elapsed(), 2000ms);
    EXPECT_NE(std::find(rig.serial.writes.begin(), rig.serial.writes.end(), "98?" + hex("0A")),
              rig.serial.writes.end());
}

TEST_F(CheckFrank, ALinkFailureDuringThePollingEndsWithTheLinkError)
{
    printerAnswers("on 1B 76 send 00 | send 40");
    int requests = 0;
    // Chains onto the hook answerByRules installed, so the rules still answer.
    rig.serial.beforeTransmit = [this, &requests, earlier = rig.serial.beforeTransmit](const Bytes &data) {
        earlier(data);
        // The first request is answered 00 and the second fails to go out, so the failure falls
        // inside the polling.
        if (data == hex("1B 76") && ++requests == 2)
            rig.serial.failTransmit = true;
    };
    EXPECT_THROW(micrEndorseL410(services()), LinkError);
}

} // namespace
} // namespace zel::slips
