// "Start" and "Stop" of the self-running demo on the main window, on the link
// fakes in virtual time: button states, the busy state while the demo
// cycles, Stop between and during receipts, a link failure, Exit and the
// window's close box.
#include "demo_streams.h"
#include "receipts/demo_buttons.h"
#include "receipts/self_running_demo.h"
#include "shell/shell_rig.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace zel {
namespace {

using namespace std::chrono_literals;
using testing::demoStream;

// The request each demo cycle sends and then waits on. The tests answer it, count Moments on it
// and act on it.
const Bytes paperStatusRequest = hex("1B 76");
// The K360 variant, with neither the hybrid slogan nor the partner's name.
const testing::DemoVariant k360{"K360", false, false};

// Sets the K360 edition before attaching the demo buttons, then looks the buttons up by object
// name. A missing button stays null.
struct DemoButtonsRig : testing::ShellRig
{
    explicit DemoButtonsRig(ProgramControl *programControl = nullptr) : ShellRig(programControl)
    {
        defs.bModelK360 = true;
        defs.sModelName = "K360";
        attachSpeedTestAndDemo(window);
        start = window.findChild<QPushButton *>("CmdStart1");
        stop = window.findChild<QPushButton *>("CmdStop1");
        speedTest = window.findChild<QPushButton *>("CmdSpeedTest");
    }

    // The state of the buttons and the program each time a request goes out.
    struct Moment
    {
        bool startEnabled;
        bool stopEnabled;
        bool busy;
        std::int32_t lDemoRunning;
    };

    // Records a Moment at each paper status request and calls `action` at the n-th.
    void onStatusRequest(int n, std::function<void()> action)
    {
        // Replaces any earlier hook. Writes other than the status request are ignored; each status
        // request records a Moment, and only the n-th one runs action.
        serial.beforeTransmit = [this, n, action = std::move(action)](const Bytes &data) {
            if (data != paperStatusRequest)
                return;
            moments.push_back({start->isEnabled(), stop->isEnabled(), busy.busy(), defs.lDemoRunning});
            if (static_cast<int>(moments.size()) == n)
                action();
        };
    }

    QPushButton *start = nullptr;
    QPushButton *stop = nullptr;
    QPushButton *speedTest = nullptr;
    std::vector<Moment> moments;
};

TEST(DemoButtons, StartDisabledAndTheProgramBusyWhileTheDemoCycles)
{
    DemoButtonsRig rig;
    ASSERT_NE(rig.start, nullptr);
    ASSERT_NE(rig.stop, nullptr);
    EXPECT_TRUE(rig.start->isEnabled());
    EXPECT_TRUE(rig.stop->isEnabled());

    // The printer answers each request with 00 after 200 ms. Stop is clicked at the third request,
    // yet the third cycle still completes, so three cycles are expected. Every Moment must show
    // Start disabled, Stop enabled, the program busy and lDemoRunning 1.
    rig.serial.answer(paperStatusRequest, hex("00"), 200ms);
    rig.onStatusRequest(3, [&] { rig.stop->click(); });
    rig.start->click();

    ASSERT_EQ(rig.moments.size(), 3u);
    for (const auto &moment : rig.moments) {
        EXPECT_FALSE(moment.startEnabled);
        EXPECT_TRUE(moment.stopEnabled);
        EXPECT_TRUE(moment.busy);
        EXPECT_EQ(moment.lDemoRunning, 1);
    }
    const test::StreamComparison result = test::compareWrites(demoStream(k360, 3), rig.serial.writes);
    EXPECT_TRUE(result) << result.report;
    EXPECT_TRUE(rig.start->isEnabled());
    EXPECT_FALSE(rig.busy.busy());
    EXPECT_EQ(rig.defs.lDemoRunning, 0);
    EXPECT_TRUE(rig.prompter.shown.empty());
}

TEST(DemoButtons, OtherPrintButtonsAndASecondStartDoNothingWhileTheDemoRuns)
{
    DemoButtonsRig rig;
    // Each answer takes 2 s. The hook only records Moments, and the timer at 1 s acts inside the
    // first wait.
    rig.serial.answer(paperStatusRequest, hex("00"), 2s);
    rig.onStatusRequest(1, [] {});
    // During the first wait: Long Receipt and Start again, then Stop.
    rig.clock.after(1s, [&] {
        const std::size_t sent = rig.serial.writes.size();
        rig.speedTest->click();
        rig.start->click();
        // Long Receipt and a second Start must send nothing. Stop then ends the demo once the
        // first answer arrives at 2 s.
        EXPECT_EQ(rig.serial.writes.size(), sent);
        rig.stop->click();
    });
    rig.start->click();
    EXPECT_TRUE(test::compareWrites(demoStream(k360, 1), rig.serial.writes));
    EXPECT_EQ(rig.clock.elapsed(), 2s);
}

TEST(DemoButtons, StopBetweenReceiptsEndsTheDemoOnceTheAnswerCame)
{
    DemoButtonsRig rig;
    rig.serial.answer(paperStatusRequest, hex("00"), 2s);
    // The first answer comes at 2 s and the second at 4 s. A Stop at 3 s lets the second cycle
    // finish, so two cycles are sent and the clock ends at 4 s.
    rig.clock.after(3s, [&] { rig.stop->click(); }); // in the second cycle's wait
    rig.start->click();
    EXPECT_TRUE(test::compareWrites(demoStream(k360, 2), rig.serial.writes));
    EXPECT_EQ(rig.clock.elapsed(), 4s);
    EXPECT_TRUE(rig.start->isEnabled());
    EXPECT_FALSE(rig.busy.busy());
}

TEST(DemoButtons, StopDuringTheFirstReceiptPrintsExactlyOne)
{
    DemoButtonsRig rig;
    rig.serial.answer(paperStatusRequest, hex("00"));
    // Stop clicked while a line of the first receipt is being written still lets that receipt
    // finish, and no second cycle starts.
    rig.serial.beforeTransmit = [&](const Bytes &data) {
        if (data == "Reliable\n")
            rig.stop->click();
    };
    rig.start->click();
    EXPECT_TRUE(test::compareWrites(demoStream(k360, 1), rig.serial.writes));
    EXPECT_TRUE(rig.start->isEnabled());
}

TEST(DemoButtons, ALinkFailureEndsTheDemoWithOneMessage)
{
    DemoButtonsRig rig;
    rig.serial.answer(paperStatusRequest, hex("00"), 100ms);
    // The purge fails from the second request on. The test expects PurgeInComm to be called three
    // times and one error box, after which Start, busy and lDemoRunning are back to idle.
    rig.onStatusRequest(2, [&] { rig.serial.failPurge = true; });
    rig.prompter.answers.push_back(MessageAnswer::Ok);
    rig.start->click();
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_EQ(rig.prompter.shown[0].title, "Printer Link Error");
    EXPECT_EQ(rig.serial.callCount("PurgeInComm"), 3) << "the third cycle's purge failed";
    EXPECT_TRUE(rig.start->isEnabled());
    EXPECT_FALSE(rig.busy.busy());
    EXPECT_EQ(rig.defs.lDemoRunning, 0);

    // The program keeps working: a new Start runs again.
    rig.serial.failPurge = false;
    rig.serial.writes.clear();
    rig.moments.clear();
    rig.onStatusRequest(1, [&] { rig.stop->click(); });
    rig.start->click();
    EXPECT_TRUE(test::compareWrites(demoStream(k360, 1), rig.serial.writes));
}

TEST(DemoButtons, ASilentPrinterEndsTheDemoWithOneMessage)
{
    DemoButtonsRig rig;
    // No answer is configured, so the wait lasts exactly demoAnswerWaitMs and then shows one "did
    // not answer" message.
    rig.prompter.answers.push_back(MessageAnswer::Ok);
    rig.start->click();
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_NE(rig.prompter.shown[0].text.find("did not answer"), std::string::npos)
        << rig.prompter.shown[0].text;
    EXPECT_EQ(rig.clock.elapsed(), Milliseconds{demoAnswerWaitMs});
    EXPECT_TRUE(rig.start->isEnabled());
    EXPECT_FALSE(rig.busy.busy());
}

TEST(DemoButtons, ExitOrTheCloseBoxEndTheDemoAtOnce)
{
    // While waiting for an answer that never comes, and in the middle of a receipt.
    const struct
    {
        bool byExitButton;
        bool duringReceipt;
    } cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    for (const auto &c : cases) {
        // Counts the calls that end the program. Each case expects exactly one.
        testing::RecordingProgramControl program;
        DemoButtonsRig rig(&program);
        rig.window.show();
        const auto closeWindow = [&] {
            if (c.byExitButton)
                rig.window.findChild<QPushButton *>("cmdExit")->click();
            else
                rig.window.close();
        };
        if (c.duringReceipt) {
            rig.serial.beforeTransmit = [&](const Bytes &data) {
                if (data == "Versatile\n")
                    closeWindow();
            };
        } else {
            rig.clock.after(2s, closeWindow);
        }
        rig.start->click();

        // The write in progress when the window closed must be the last one, with no message, the
        // program not busy and lDemoRunning 0.
        const Bytes last = c.duringReceipt ? Bytes("Versatile\n") : paperStatusRequest;
        ASSERT_FALSE(rig.serial.writes.empty());
        EXPECT_EQ(rig.serial.writes.back(), last) << c.byExitButton << c.duringReceipt;
        EXPECT_EQ(program.endCalls, 1);
        EXPECT_TRUE(rig.prompter.shown.empty());
        EXPECT_FALSE(rig.busy.busy());
        EXPECT_EQ(rig.defs.lDemoRunning, 0);
        if (!c.duringReceipt) {
            EXPECT_EQ(rig.clock.elapsed(), 2s);
        }
    }
}

} // namespace
} // namespace zel
