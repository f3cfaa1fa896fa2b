// A MICR reply longer than any MICR line, in each job that reads one, in
// virtual time: the read ends as an incomplete one, and nothing of the reply
// reaches the paper, the MICR window or sMicrLine.
#include "link/commands.h"
#include "rule_answers.h"
#include "shell/global_defs.h"
#include "slips/check_back_endorsement.h"
#include "slips/micr_read.h"
#include "slips/read_flip_print.h"
#include "support/link_rig.h"

#include <gtest/gtest.h>

namespace zel::slips {
namespace {

using namespace std::chrono_literals;

// The only box a flooded or overlong read may show.
const Message incomplete{"MICR data read may be incomplete", "MICR Read Warning", MessageIcon::Information,
                         MessageButtons::Ok};
const Bytes micrRead = hex("1B 77 01");

// Records every line a job puts in the MICR window, so a test can tell an empty line from no call
// at all.
class RecordingDisplay final : public MicrLineDisplay
{
public:
    std::vector<Bytes> shown;
    void showMicrLine(const Bytes &line) override { shown.push_back(line); }
};

struct FloodRig
{
    FloodRig()
    {
        defs.sModelName = "K310";
        defs.bModelK310 = true;
        defs.iClampDelay = 5;
        // Starts non-empty so a test can see a job clear the line instead of leaving it alone.
        defs.sMicrLine = "old\r";
        testing::answerByRules(rig.serial, "on 1B 76 send 00");
    }

    // The printer answers the MICR read with its status, then `text`.
    void answerRead(const Bytes &text) { rig.serial.answer(micrRead, hex("00") + text); }

    // The status, then a flood of digits without a CR for 2 s.
    void floodRead()
    {
        // Only the MICR read triggers the flood: a 00 status at once, then 200 ticks 10 ms apart,
        // each delivering 150 '7' bytes, which makes 30000 bytes with no CR over 1990 ms.
        rig.serial.beforeTransmit = [this](const Bytes &data) {
            if (data != micrRead)
                return;
            rig.serial.receive(hex("00"));
            for (int tick = 0; tick < 200; ++tick)
                rig.clock.after(tick * 10ms, [this] { rig.serial.receive(Bytes(150, '7')); });
        };
    }

    // assign replaces any earlier answers with exactly count Ok answers.
    void okToBoxes(std::size_t count) { rig.prompter.answers.assign(count, MessageAnswer::Ok); }

    testing::LinkRig rig;
    GlobalDefs defs;
    RecordingDisplay display;
};

struct ReadJob
{
    const char *name;
    std::function<void(FloodRig &)> run;
    // Jobs with this flag false are not checked against sMicrLine or the window.
    bool keepsTheLine; // in sMicrLine
    bool showsTheLine; // in the MICR window
};

const ReadJob readJobs[] = {
    {"ReadMicr",
     [](FloodRig &f) {
         readMicr({f.rig.link, f.defs, f.rig.prompter, f.display}, false, true, 0);
     },
     true, true},
    {"ReadAndEndorseButton",
     [](FloodRig &f) {
         readMicr({f.rig.link, f.defs, f.rig.prompter, f.display}, true, false, 0);
     },
     true, true},
    {"ReadFlipPrint", [](FloodRig &f) { readFlipPrint(f.rig.link, f.rig.prompter, f.defs); }, false, false},
    {"ReadAndEndorseCycle",
     [](FloodRig &f) {
         FullCycle({f.rig.link, f.defs, f.rig.prompter});
     },
     true, false},
};

void PrintTo(const ReadJob &job, std::ostream *out)
{
    *out << job.name;
}

class MicrFlood : public ::testing::TestWithParam<ReadJob>
{
};

TEST_P(MicrFlood, NothingOfAFloodIsPrintedShownOrKept)
{
    // FloodRig's constructor already answers the status request with 00 for jobs that poll it.
    const ReadJob &job = GetParam();
    FloodRig flood;
    flood.floodRead();
    flood.okToBoxes(1);
    job.run(flood);

    EXPECT_EQ(flood.rig.prompter.shown, std::vector<Message>{incomplete});
    // Any run of four 7s in the written bytes would mean part of the flood was printed.
    EXPECT_EQ(flood.rig.serial.written().find("7777"), Bytes::npos) << "the flood reached the paper";
    if (job.keepsTheLine) {
        EXPECT_EQ(flood.defs.sMicrLine, "");
    }
    if (job.showsTheLine) {
        EXPECT_EQ(flood.display.shown, std::vector<Bytes>{""});
    }
}

TEST_P(MicrFlood, ALineOfAHundredCharactersIsTakenWholeAndOneMoreIsNot)
{
    const ReadJob &job = GetParam();
    // 99 ones and a "2" make a 100-character line; the second block adds "3" for 101 characters.
    const Bytes longest = Bytes(99, '1') + "2";
    {
        FloodRig flood;
        flood.answerRead(longest + "\r");
        job.run(flood);
        EXPECT_TRUE(flood.rig.prompter.shown.empty());
        EXPECT_NE(flood.rig.serial.written().find(longest + "\r"), Bytes::npos);
        if (job.keepsTheLine) {
            EXPECT_EQ(flood.defs.sMicrLine, longest + "\r");
        }
    }
    {
        FloodRig flood;
        flood.answerRead(longest + "3\r");
        flood.okToBoxes(1);
        job.run(flood);
        EXPECT_EQ(flood.rig.prompter.shown, std::vector<Message>{incomplete});
        // A 101-character line prints none of its text, so even the 99 ones are missing from the
        // writes.
        EXPECT_EQ(flood.rig.serial.written().find(Bytes(99, '1')), Bytes::npos);
        if (job.keepsTheLine) {
            EXPECT_EQ(flood.defs.sMicrLine, "");
        }
    }
}

// Each instance is named after its job.
INSTANTIATE_TEST_SUITE_P(Faults, MicrFlood, ::testing::ValuesIn(readJobs),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace zel::slips
