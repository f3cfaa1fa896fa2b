/*
 * Drives readMicr against a scripted serial link and a virtual clock, then checks four results:
 * the bytes written, matched against expected-stream files; the message boxes shown; the line
 * handed to the display; and the line kept in the global definitions. The MicrRead fixture owns
 * the link rig, the definitions and a recording display. Each test scripts the printer's answer,
 * queues the operator's answers and then reads. The reply table covers each kind of status byte,
 * missing CRs and slow lines. Single tests cover silence, stale input, purge order, endorsement,
 * clamp delay, box wording and link failure.
 */
#include "expected_stream.h"
#include "link/link_error.h"
#include "rule_answers.h"
#include "shell/global_defs.h"
#include "sim/rules.h"
#include "slips/clamp_delay.h"
#include "slips/micr_read.h"
#include "slips/micr_status.h"
#include "support/link_rig.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace zel::slips {
namespace {

using namespace std::chrono_literals;

// A box matches only when its text, caption, icon and buttons all equal what the prompter
// recorded.
const Message badRead{"Bad MICR read.", "MICR Error", MessageIcon::Exclamation, MessageButtons::Ok};
const Message noMicr{"Printer does not detect MICR characters.", "MICR Error", MessageIcon::Exclamation,
                     MessageButtons::Ok};
const Message readError{"Error reading MICR.", "MICR Error", MessageIcon::Exclamation, MessageButtons::Ok};
const Message incomplete{"MICR data read may be incomplete", "MICR Read Warning", MessageIcon::Information,
                         MessageButtons::Ok};

// Keeps every line passed to showMicrLine, so a test can check that the display got exactly one
// line and that the line lacks its CR.
class RecordingDisplay final : public MicrLineDisplay
{
public:
    std::vector<Bytes> shown;
    void showMicrLine(const Bytes &line) override { shown.push_back(line); }
};

// A prompter whose operator keeps each box open for a while.
class SlowOperator final : public Prompter
{
public:
    // Each box moves the shared virtual clock on by open, which stands for the operator keeping
    // the box up; the answer is always Ok.
    SlowOperator(zel::testing::VirtualClock &clock, Milliseconds open) : clock_(clock), open_(open) {}
    std::vector<Message> shown;
    MessageAnswer show(const Message &message) override
    {
        shown.push_back(message);
        clock_.advance(open_);
        return MessageAnswer::Ok;
    }

private:
    zel::testing::VirtualClock &clock_;
    Milliseconds open_;
};

class MicrRead : public ::testing::Test
{
protected:
    // The earlier line "old" plus CR lets a test see whether a read replaced or kept sMicrLine,
    // and a clamp delay of 5 fills the CLAMP slot of the expected streams.
    MicrRead()
    {
        defs.iClampDelay = 5;
        defs.sMicrLine = "old" + hex("0D");
    }

    void printerAnswers(std::string_view rules) { zel::testing::answerByRules(rig.serial, rules); }
    // Queues one Ok per expected box; the prompter answers its boxes from this queue in order.
    void expectBoxes(std::size_t count)
    {
        for (std::size_t box = 0; box < count; ++box)
            rig.prompter.answers.push_back(MessageAnswer::Ok);
    }
    // By default the read runs without endorsement and with eject.
    void read(bool bEndorse = false, bool bEject = true)
    {
        readMicr({rig.link, defs, rig.prompter, display}, bEndorse, bEject, 0);
    }
    // Substitutes CLAMP and LINE into the expected stream, compares it with every write the port
    // saw and prints the comparison report on a mismatch.
    void expectWrites(const char *file, const Bytes &line, std::uint8_t clamp = 5)
    {
        const auto expected = test::loadExpectedStream(std::string(ZEL_EXPECTED_DIR "/") + file,
                                                       {{"CLAMP", byte(clamp)}, {"LINE", line}});
        const auto result = test::compareWrites(expected, rig.serial.writes);
        EXPECT_TRUE(result) << result.report;
    }

    zel::testing::LinkRig rig;
    GlobalDefs defs;
    RecordingDisplay display;
};

// One scripted printer reply and everything a read of it must produce.
struct ReplyCase
{
    const char *name;
    const char *rules;          // the printer's answer to the read command
    std::vector<Message> boxes; // in the order shown
    Bytes line;                 // printed and kept, with its CR when it came
    Milliseconds elapsed;       // virtual time when the read ends
};

// gtest prints a parameter through this overload, so failure messages name the case instead of
// dumping its bytes.
void PrintTo(const ReplyCase &reply, std::ostream *out)
{
    *out << reply.name;
}

const Bytes cr = hex("0D");

// Status 00 is a good read, 01 a bad read and 04 no MICR characters; any other byte, digit
// characters included, is a read error. Without a CR the read waits 2 s and then shows the
// incomplete box, so "status alone" ends at 300 + 2000 = 2300 ms. In the slow cut case the status
// comes at 500 ms, so the limit falls at 2500 ms, when "4" would arrive. The slow complete case
// ends with its CR at 1800 ms. Mapping turns ( into u, ) into t, ' into d and & into a.
const ReplyCase replyCases[] = {
    {"good read", R"(on 1B 77 01 after 50ms send 00 "123" CR)", {}, "123" + cr, 50ms},
    {"mapped symbols", R"(on 1B 77 01 send 00 "(021)12'34&5" CR)", {}, "u021t12d34a5" + cr, 0ms},
    {"bad read", R"(on 1B 77 01 send 01 "12" CR)", {badRead}, "12" + cr, 0ms},
    {"no MICR characters", R"(on 1B 77 01 send 04 CR)", {noMicr}, cr, 0ms},
    {"status 02", R"(on 1B 77 01 send 02 "7" CR)", {readError}, "7" + cr, 0ms},
    {"status FF", R"(on 1B 77 01 send FF "7" CR)", {readError}, "7" + cr, 0ms},
    {"status digit one", R"(on 1B 77 01 send '1' "7" CR)", {readError}, "7" + cr, 0ms},
    {"status digit zero", R"(on 1B 77 01 send '0' "7" CR)", {readError}, "7" + cr, 0ms},
    {"status without CR", R"(on 1B 77 01 send 00 "12")", {incomplete}, "12", 2000ms},
    {"status alone", R"(on 1B 77 01 after 300ms send 00)", {incomplete}, "", 2300ms},
    {"bad read without CR", R"(on 1B 77 01 send 01 "9")", {badRead, incomplete}, "9", 2000ms},
    // The 2 s cover the whole line from the status on: "4" would come at the limit.
    {"slow line cut at 2 s",
     R"(on 1B 77 01 after 500ms send 00; after 500ms send "1"; after 500ms send "2"; after 500ms send "3";)"
     R"( after 500ms send "4"; after 500ms send CR)",
     {incomplete},
     "123",
     2500ms},
    {"slow line complete within 2 s",
     R"(on 1B 77 01 send 00; after 600ms send "1"; after 600ms send "2"; after 600ms send CR)",
     {},
     "12" + cr,
     1800ms},
    {"status just before the limit", R"(on 1B 77 01 after 9900ms send 00 "5" CR)", {}, "5" + cr, 9900ms},
    {"control bytes become question marks",
     R"(on 1B 77 01 send 00 "1" ESC "@2" 00 7F "3" CR)",
     {},
     "1?@2??3" + cr,
     0ms},
    {"bytes after the CR are not read", R"(on 1B 77 01 send 00 "1" CR "XY" CR)", {}, "1" + cr, 0ms},
};

class MicrReply : public MicrRead, public ::testing::WithParamInterface<ReplyCase>
{
};

TEST_P(MicrReply, PrintsShowsAndKeepsTheLine)
{
    const ReplyCase &reply = GetParam();
    printerAnswers(reply.rules);
    // Every expected box needs a queued answer, so the count of boxes sets the count of answers.
    expectBoxes(reply.boxes.size());
    read();

    EXPECT_EQ(rig.prompter.shown, reply.boxes);
    expectWrites("read-micr.txt", reply.line);
    // The display gets the line once, even after boxes or when the CR never came.
    ASSERT_EQ(display.shown.size(), 1u);
    // The display gets the line without its trailing CR, while sMicrLine keeps it; an empty line,
    // as in "status alone", stays empty.
    const Bytes withoutCr = !reply.line.empty() && reply.line.back() == '\r'
                                ? reply.line.substr(0, reply.line.size() - 1)
                                : reply.line;
    EXPECT_EQ(display.shown.front(), withoutCr);
    EXPECT_EQ(defs.sMicrLine, reply.line);
    // Only the waits of the read and of the rules move the virtual clock, so elapsed time is
    // exactly how long the read waited.
    EXPECT_EQ(rig.clock.elapsed(), reply.elapsed);
    // Bytes sent after the CR must be gone from the port once the read has ejected.
    EXPECT_EQ(rig.serial.waiting(), 0u) << "Read MICR drops what came after the line";
}

INSTANTIATE_TEST_SUITE_P(Replies, MicrReply, ::testing::ValuesIn(replyCases),
                         [](const ::testing::TestParamInfo<ReplyCase> &info) {
                             // gtest accepts only letters, digits and underscores in parameter
                             // names, so "status 02" becomes "status_02".
                             std::string name = info.param.name;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Reads the simulator's own standard answer to the read command, so simulator and reader must
// agree on the mapped line.
TEST_F(MicrRead, TheVirtualPrintersStandardLineIsMapped)
{
    std::vector<sim::Rule> micrRules;
    for (const sim::Rule &rule : sim::standardRules())
        if (rule.trigger == hex("1B 77 01"))
            micrRules.push_back(rule);
    // Exactly one standard rule must answer the read command, or the answers would mix.
    ASSERT_EQ(micrRules.size(), 1u);
    zel::testing::answerByRules(rig.serial, micrRules);
    read();
    const Bytes mapped = "t021000021t 1234567890u 0101" + cr;
    expectWrites("read-micr.txt", mapped);
    EXPECT_EQ(defs.sMicrLine, mapped);
}

TEST_F(MicrRead, NoStatusByteSendsOnlyTheSlipEndAfterTenSeconds)
{
    struct Silence
    {
        const char *name;
        const char *rules;
    };
    // With no status byte, or with one after 10 s, the read gives up at 10000 ms and shows neither
    // a box nor a line.
    const Silence silences[] = {
        {"silent printer", ""},
        {"answer after the limit", R"(on 1B 77 01 after 10500ms send 00 "1" CR)"},
    };
    for (const Silence &silence : silences) {
        SCOPED_TRACE(silence.name);
        // A fresh rig per case starts clock and writes at zero, but defs and display are shared,
        // so the empty display and the surviving old line must hold across both cases.
        zel::testing::LinkRig fresh;
        zel::testing::answerByRules(fresh.serial, silence.rules);
        readMicr({fresh.link, defs, fresh.prompter, display}, false, true, 0);
        const auto expected =
            test::loadExpectedStream(ZEL_EXPECTED_DIR "/no-status.txt", {{"CLAMP", byte(5)}});
        const auto result = test::compareWrites(expected, fresh.serial.writes);
        EXPECT_TRUE(result) << result.report;
        // The final write of the stream must go out exactly once.
        EXPECT_EQ(std::count(fresh.serial.writes.begin(), fresh.serial.writes.end(), hex("1D 03 03")), 1);
        EXPECT_EQ(fresh.clock.elapsed(), 10000ms);
        EXPECT_TRUE(fresh.prompter.shown.empty());
        EXPECT_TRUE(display.shown.empty());
        EXPECT_EQ(defs.sMicrLine, "old" + cr) << "the last line survives";
    }
}

// Bytes already waiting look like a good status and line, but the read purges them before its
// first command; with no later answer it ends as silence does, with an empty LINE and the old line
// kept.
TEST_F(MicrRead, StaleInputIsPurgedNotTakenAsTheStatus)
{
    rig.serial.receive(hex("00 39 0D"));
    read();
    expectWrites("no-status.txt", {});
    EXPECT_EQ(defs.sMicrLine, "old" + cr);
}

// With endorsement and no eject only the purge before the first command happens, so the two bytes
// after the CR stay waiting.
TEST_F(MicrRead, ReadEndorsePrintsTheEndorsementAndLeavesLaterBytes)
{
    printerAnswers(R"(on 1B 77 01 send 00 "(12" CR "XY")");
    read(true, false);
    expectWrites("read-endorse.txt", "u12" + cr);
    EXPECT_EQ(rig.serial.callCount("PurgeInComm"), 1);
    EXPECT_EQ(rig.serial.waiting(), 2u) << "without eject the bytes after the CR stay unread";
    EXPECT_EQ(defs.sMicrLine, "u12" + cr);
}

TEST_F(MicrRead, ReadMicrPurgesBeforeTheFirstCommandAndBeforeTheEndOfSlip)
{
    printerAnswers(R"(on 1B 77 01 send 00 "1" CR "XY")");
    read();
    const auto &calls = rig.serial.calls;
    // The first purge must precede every transmit, so stale input can never be taken as the
    // status.
    const auto firstPurge = std::find(calls.begin(), calls.end(), "PurgeInComm");
    const auto firstTransmit = std::find(calls.begin(), calls.end(), "Transmit");
    EXPECT_LT(firstPurge, firstTransmit);
    // The eject purge falls between the last read of the line and station select 1.
    const auto lastRead = std::find(calls.rbegin(), calls.rend(), "ReadData").base();
    const auto ejectPurge = std::find(lastRead, calls.end(), "PurgeInComm");
    ASSERT_NE(ejectPurge, calls.end());
    // No command may go out between the last read of the line and the eject purge, and there are
    // exactly two purges in all.
    EXPECT_EQ(std::count(lastRead, ejectPurge, "Transmit"), 0);
    EXPECT_EQ(rig.serial.callCount("PurgeInComm"), 2);
}

// The status box stays up for 5 s, and the line arrives at 3 s; if the 2 s line limit ran from the
// status, the box alone would use it up, yet "12" plus CR must be kept.
TEST_F(MicrRead, TheLineTimeCountsFromTheClosingOfTheStatusBox)
{
    // The line comes 3 s after the status, while the box is still open for 5 s.
    printerAnswers(R"(on 1B 77 01 send 01; after 3000ms send "12" CR)");
    SlowOperator slowOperator(rig.clock, 5000ms);
    readMicr({rig.link, defs, slowOperator, display}, false, true, 0);
    ASSERT_EQ(slowOperator.shown.size(), 1u);
    EXPECT_EQ(slowOperator.shown.front(), badRead);
    EXPECT_EQ(defs.sMicrLine, "12" + cr);
}

TEST_F(MicrRead, TheClampDelaySent)
{
    // For every clamp-delay option, a fresh rig's first write is 1B 66 00 followed by the option's
    // value as one byte.
    for (const ClampDelayOption &option : clampDelayOptions) {
        SCOPED_TRACE(option.caption);
        zel::testing::LinkRig fresh;
        defs.iClampDelay = static_cast<std::int16_t>(option.value);
        readMicr({fresh.link, defs, fresh.prompter, display}, false, true, 0);
        ASSERT_FALSE(fresh.serial.writes.empty());
        EXPECT_EQ(fresh.serial.writes.front(),
                  hex("1B 66 00") + byte(static_cast<std::uint8_t>(option.value)));
    }
    // 20 is 0x14, so the value goes out unchanged as the last byte.
    EXPECT_EQ(clampDelayCommand(20), hex("1B 66 00 14"));
}

// The read-and-endorse wording uses a Critical icon and its own texts, trailing blanks included;
// 0x31 is the character '1', which counts as unknown, as 2 does.
TEST_F(MicrRead, ReadAndEndorseWordingOfTheStatusBoxes)
{
    const Message stop{"", "MICR Error", MessageIcon::Critical, MessageButtons::Ok};
    struct Wording
    {
        std::uint8_t status;
        const char *text;
    };
    const Wording wordings[] = {
        {1, "Bad MICR Read. "},
        {4, "Printer Does Not Detect MICR Characters. "},
        {2, "Unknown MICR read error."},
        {0x31, "Unknown MICR read error."},
    };
    for (const Wording &wording : wordings) {
        Message expected = stop;
        expected.text = wording.text;
        EXPECT_EQ(micrStatusMessage(wording.status, MicrBoxWording::ReadAndEndorse), expected);
    }
    // Status 0 is a good read and gets no box.
    EXPECT_EQ(micrStatusMessage(0, MicrBoxWording::ReadAndEndorse), std::nullopt);
}

// A failed transmit throws LinkError out of readMicr, and the last good line stays.
TEST_F(MicrRead, ALinkFailureEndsTheReadWithTheLinkError)
{
    rig.serial.failTransmit = true;
    EXPECT_THROW(read(), LinkError);
    EXPECT_EQ(defs.sMicrLine, "old" + cr);
}

} // namespace
} // namespace zel::slips
