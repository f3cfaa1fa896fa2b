// "Long Receipt" on the main window, on the link fakes: the stream of the
// five copies, what the printer makes of it, the busy box, the guard and a
// link failure.
#include "receipts/demo_buttons.h"
#include "shell/shell_rig.h"
#include "support/expected_stream.h"
#include "support/stream_decoder.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace zel {
namespace {

struct SpeedTestRig : testing::ShellRig
{
    // `attachSpeedTestAndDemo` returns a count that the first test expects to be 3.
    SpeedTestRig()
    {
        defs.bModelK360 = true;
        defs.sModelName = "K360";
        attached = attachSpeedTestAndDemo(window);
        button = window.findChild<QPushButton *>("CmdSpeedTest");
    }
    int attached = 0;
    QPushButton *button = nullptr;
};

test::ExpectedStream speedTestStream()
{
    return test::loadExpectedStream(ZEL_EXPECTED_DIR "/speed-test.txt");
}

TEST(SpeedTest, SendsFiveCopiesOfThePoemInsideTheBox)
{
    SpeedTestRig rig;
    EXPECT_EQ(rig.attached, 3);
    ASSERT_NE(rig.button, nullptr);
    int writesWithoutBox = 0;
    // Each write is checked at the moment it is sent, to see whether the box is shown.
    rig.serial.beforeTransmit = [&](const Bytes &) {
        if (!rig.window.jobs().printMessage().boxShown())
            ++writesWithoutBox;
    };
    rig.button->click();

    const test::StreamComparison result = test::compareWrites(speedTestStream(), rig.serial.writes);
    EXPECT_TRUE(result) << result.report;
    EXPECT_EQ(writesWithoutBox, 0) << "the box shows before ESC @";
    EXPECT_FALSE(rig.window.jobs().printMessage().boxShown());
    EXPECT_FALSE(rig.busy.busy());
    EXPECT_TRUE(rig.prompter.shown.empty());
}

TEST(SpeedTest, PrintsOneHundredFortyCentredLinesAndCutsOnceAtTheEnd)
{
    SpeedTestRig rig;
    rig.button->click();
    const test::DecodedStream decoded = test::decodeStream(rig.serial.written());
    ASSERT_TRUE(decoded.ok()) << decoded.error;

    int printed = 0;
    int stanzaStarts = 0;
    // Every line must go to station 0x02; blank lines are skipped, and only lines with text count
    // as printed.
    for (const test::PrintedLine &line : decoded.lines()) {
        EXPECT_EQ(line.station, 0x02) << line.text;
        if (line.text.empty())
            continue;
        ++printed;
        EXPECT_EQ(line.justification, test::Justification::Centre) << line.text;
        EXPECT_EQ(line.attributes, test::PrintAttributes{}) << line.text;
        if (line.text == "'Twas brillig, and the slithy toves")
            ++stanzaStarts;
    }
    // Five copies of 28 lines each; the first stanza line appears twice per copy.
    EXPECT_EQ(printed, 5 * 28);
    EXPECT_EQ(stanzaStarts, 5 * 2);

    std::vector<std::string> commands;
    for (const test::DecodedCommand &command : decoded.commands())
        commands.push_back(command.name);
    // The decoded command list must be exactly these four, so the cut (ESC m, 1B 6D) comes only
    // once, as the final write.
    EXPECT_EQ(commands, (std::vector<std::string>{"ESC @", "ESC c 0", "ESC a", "ESC m"}));
    EXPECT_EQ(rig.serial.writes.back(), hex("1B 6D"));
}

TEST(SpeedTest, DoesNothingWhileAnotherJobRuns)
{
    SpeedTestRig rig;
    // `PrtMsgStart` marks another job as running, so the click must not send anything until
    // `PrtMsgEnd`.
    rig.window.jobs().PrtMsgStart();
    rig.button->click();
    EXPECT_TRUE(rig.serial.writes.empty());
    rig.window.jobs().PrtMsgEnd();
    EXPECT_FALSE(rig.busy.busy());
}

TEST(SpeedTest, ALinkFailureEndsTheJobWithOneMessage)
{
    SpeedTestRig rig;
    int writes = 0;
    // The hook runs before each write; on the 70th it arms `failTransmit`, so that write fails and
    // only the 69 before it are recorded.
    rig.serial.beforeTransmit = [&](const Bytes &) {
        if (++writes == 70)
            rig.serial.failTransmit = true;
    };
    rig.prompter.answers.push_back(MessageAnswer::Ok);
    rig.button->click();
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_EQ(rig.prompter.shown[0].title, "Printer Link Error");
    EXPECT_EQ(rig.serial.writes.size(), 69u);
    EXPECT_FALSE(rig.busy.busy());
    EXPECT_FALSE(rig.window.jobs().printMessage().boxShown());
}

} // namespace
} // namespace zel
