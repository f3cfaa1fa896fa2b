// Every job that waits for an answer of the printer, with the connection lost
// during the wait, on the link fakes in virtual time: the job ends at once
// with one box naming the lost connection, the busy state is released, the
// link does not connect again inside the job, and after Comm Setup the same
// job runs to its end. A TCP connection dropped during a job, whether the job
// saw it or not, is made again once the job is over.
#include "answer_waits.h"
#include "link/link_error.h"
#include "link/tcp_client.h"
#include "shell/job_frame.h"
#include "shell/shell_rig.h"
#include "slips/rule_answers.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace zel {
namespace {

using namespace std::chrono_literals;

constexpr const char *lossReason = "The printer closed or reset the TCP connection.";
constexpr Milliseconds lossDelay = 400ms;

struct LostLinkRig : testing::ShellRig
{
    explicit LostLinkRig(CommMode mode)
    {
        defs.iCommMode = mode;
        defs.sModelName = "K310";
        defs.bModelK310 = true;
        defs.iClampDelay = 5;
    }

    testing::FakeTransport &printer() { return defs.iCommMode == CommMode::Ethernet ? tcp : serial; }

    // The connection goes `lossDelay` after the `nth` write that holds `request`.
    void loseAfter(const Bytes &request, int nth)
    {
        printer().beforeTransmit = [this, request, nth, seen = 0,
                                    earlier = printer().beforeTransmit](const Bytes &data) mutable {
            if (earlier)
                earlier(data);
            if (data.find(request) == Bytes::npos || ++seen != nth)
                return;
            clock.after(lossDelay, [this] {
                lostAt = clock.elapsed();
                writesAtLoss = printer().writes.size();
                printer().lost = lossReason;
            });
        };
    }

    testing::JobRunner jobs{link,
                            defs,
                            prompter,
                            [this](const std::function<void()> &job) { window.jobs().runPrintJob(job); },
                            [this](const std::function<void()> &job) { window.jobs().runQuietJob(job); },
                            [this](std::function<void()> action) { clock.after(0ms, std::move(action)); }};
    Milliseconds lostAt{-1};
    std::size_t writesAtLoss = 0;
};

class LostDuringWait : public ::testing::TestWithParam<std::tuple<testing::AnswerWait, CommMode>>
{
};

TEST_P(LostDuringWait, EndsTheJobAtOnceWithOneBoxAndTheNextClickWorksAfterCommSetup)
{
    const auto &[wait, mode] = GetParam();
    LostLinkRig rig(mode);
    testing::answerByRules(rig.printer(), testing::rulesUpToLoss(wait), &rig.clock);
    rig.loseAfter(hex(wait.request), wait.nth);
    rig.prompter.answers.push_back(MessageAnswer::Ok);

    wait.click(rig.jobs);

    ASSERT_GE(rig.lostAt.count(), 0) << "the job ended before the connection went";
    EXPECT_LT(rig.clock.elapsed() - rig.lostAt, 1s) << "the wait ran on after the loss";
    const AfterLoss next =
        mode == CommMode::Ethernet ? AfterLoss::LinkConnectsAgain : AfterLoss::CommSetupConnects;
    EXPECT_EQ(rig.prompter.shown, std::vector<Message>{connectionLostMessage(lossReason, next)});
    EXPECT_EQ(rig.printer().writes.size(), rig.writesAtLoss) << "nothing is sent after the loss";
    EXPECT_FALSE(rig.busy.busy());
    EXPECT_EQ(rig.printer().callCount("InitComm"), 0) << "no connection is made inside the job";
    EXPECT_FALSE(rig.link.Timer1().Enabled());

    // Comm Setup, then the same click on a printer that answers.
    rig.chooser.pick(mode);
    rig.link.OpenComm();
    rig.printer().beforeTransmit = nullptr;
    rig.printer().writes.clear();
    testing::answerByRules(rig.printer(), sim::standardRules());
    wait.click(rig.jobs);
    EXPECT_EQ(rig.prompter.shown.size(), 1u) << rig.prompter.shown.back().text;
    ASSERT_FALSE(rig.printer().writes.empty());
    EXPECT_EQ(rig.printer().writes.back(), hex(wait.lastWrite));
    EXPECT_FALSE(rig.busy.busy());
}

INSTANTIATE_TEST_SUITE_P(Faults, LostDuringWait,
                         ::testing::Combine(::testing::ValuesIn(testing::answerWaits()),
                                            ::testing::Values(CommMode::Ethernet, CommMode::SerialOnly)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == CommMode::Ethernet ? "Tcp" : "Serial");
                         });

TEST(LostAfterTheLastWait, TheConnectionIsMadeAgainOnceTheJobEndsWhetherTheJobWasToldOfTheLossOrNot)
{
    struct Job
    {
        const char *name;
        bool toldOfTheLoss;
        std::function<void(LostLinkRig &)> run;
    };
    const Job jobs[] = {
        {"dropped after its last write", false,
         [](LostLinkRig &rig) {
             rig.link.Transmit(hex("1B 40"));
             rig.tcp.lost = lossReason;
         }},
        {"dropped before its last write", true,
         [](LostLinkRig &rig) {
             rig.tcp.lost = lossReason;
             rig.link.Transmit(hex("1B 40"));
         }},
    };
    for (const Job &job : jobs) {
        SCOPED_TRACE(job.name);
        LostLinkRig rig(CommMode::Ethernet);
        rig.chooser.pick(CommMode::Ethernet);
        rig.link.OpenComm();
        rig.prompter.answers.push_back(MessageAnswer::Ok);
        rig.window.jobs().runPrintJob([&] { job.run(rig); });
        EXPECT_EQ(rig.tcp.callCount("InitComm"), 1) << "no connection is made inside the job";

        QCoreApplication::processEvents();
        EXPECT_EQ(rig.prompter.shown.size(), job.toldOfTheLoss ? 1u : 0u);
        EXPECT_EQ(rig.tcp.callCount("InitComm"), 2);
        EXPECT_FALSE(rig.link.lostConnection());
        rig.tcp.writes.clear();
        rig.window.jobs().runPrintJob([&] { rig.link.Transmit(hex("1B 40")); });
        EXPECT_EQ(rig.tcp.writes, std::vector<Bytes>{hex("1B 40")}) << "the next click works";
        EXPECT_EQ(rig.prompter.shown.size(), job.toldOfTheLoss ? 1u : 0u);
    }
}

// Where start-up loses the connection.
enum class StartUpLoss { None, AtInitialisation, AtFirmwareQuery };

// The last line of the lost-connection box says what comes next, and that is
// what happens once the box is closed: over TCP, for a job or at start-up
// (1B 40 or the firmware query), one connection attempt, with its own box
// when the printer stays away; over a serial port or USB nothing, Comm Setup
// connects.
TEST(LostConnectionBox, SaysWhatFollowsItAndThatIsWhatHappens)
{
    struct Case
    {
        const char *name;
        CommMode mode;
        StartUpLoss atStartUp;
        bool printerStaysAway;
        AfterLoss next;
        int attempts; // connection attempts once the box is closed
    };
    constexpr StartUpLoss job = StartUpLoss::None;
    constexpr StartUpLoss query = StartUpLoss::AtFirmwareQuery;
    const Case cases[] = {
        {"TCP, a job", CommMode::Ethernet, job, false, AfterLoss::LinkConnectsAgain, 1},
        {"TCP, start-up's 1B 40", CommMode::Ethernet, StartUpLoss::AtInitialisation, false,
         AfterLoss::LinkConnectsAgain, 1},
        {"TCP, start-up's firmware query", CommMode::Ethernet, query, false, AfterLoss::LinkConnectsAgain, 1},
        {"TCP, a printer that stays away", CommMode::Ethernet, job, true, AfterLoss::LinkConnectsAgain, 1},
        {"serial, a job", CommMode::SerialOnly, job, false, AfterLoss::CommSetupConnects, 0},
        {"serial, start-up", CommMode::SerialOnly, query, false, AfterLoss::CommSetupConnects, 0},
        {"USB, a job", CommMode::Usb, job, false, AfterLoss::CommSetupConnects, 0},
        {"USB, start-up", CommMode::Usb, query, false, AfterLoss::CommSetupConnects, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testing::RecordingProgramControl program;
        testing::ShellRig rig(&program);
        testing::FakeTransport &printer =
            c.mode == CommMode::Ethernet ? rig.tcp : (c.mode == CommMode::Usb ? rig.usb : rig.serial);
        rig.prompter.answers = {MessageAnswer::Ok, MessageAnswer::Cancel};
        if (c.atStartUp == StartUpLoss::AtInitialisation) {
            rig.chooser.pick(c.mode);
            printer.onInitComm = [&printer](const ConnectionSettings &) {
                printer.lost = lossReason;
                printer.onInitComm = nullptr;
            };
            rig.window.startUp();
            EXPECT_TRUE(printer.writes.empty());
        } else if (c.atStartUp == StartUpLoss::AtFirmwareQuery) {
            rig.chooser.pick(c.mode);
            printer.beforeTransmit = [&printer](const Bytes &data) {
                if (data == hex("1D 49 40 A3"))
                    printer.lost = lossReason;
            };
            rig.window.startUp();
        } else {
            rig.defs.iCommMode = c.mode;
            rig.window.jobs().runPrintJob([&] {
                printer.lost = lossReason;
                rig.link.Transmit(hex("1B 40"));
            });
        }
        ASSERT_EQ(rig.prompter.shown, std::vector<Message>{connectionLostMessage(lossReason, c.next)});
        const int attemptsBefore = printer.callCount("InitComm");
        if (c.printerStaysAway)
            printer.onInitComm = [](const ConnectionSettings &) {
                throw TcpConnectFailed(SocketState::Error);
            };

        QCoreApplication::processEvents();
        EXPECT_EQ(printer.callCount("InitComm") - attemptsBefore, c.attempts);
        if (c.printerStaysAway) {
            ASSERT_EQ(rig.prompter.shown.size(), 2u);
            EXPECT_EQ(rig.prompter.shown[1], tcpFailureMessage(SocketState::Error));
            EXPECT_EQ(program.endCalls, 1) << "Cancel ends the program";
        } else {
            EXPECT_EQ(rig.prompter.shown.size(), 1u) << rig.prompter.shown.back().text;
            EXPECT_EQ(rig.link.lostConnection().has_value(), c.attempts == 0);
        }
        EXPECT_FALSE(rig.busy.busy());
    }
}

// A loss is told once per job, not once per run: the next click on a serial
// link that stays hung up is told again.
TEST(LostConnectionBox, EachJobThatMeetsALossNothingMadeGoodIsToldOfIt)
{
    LostLinkRig rig(CommMode::SerialOnly);
    rig.serial.lost = "The serial device hung up or failed.";
    rig.prompter.answers = {MessageAnswer::Ok, MessageAnswer::Ok};
    for (int click = 0; click < 2; ++click)
        rig.window.jobs().runPrintJob([&] { rig.link.Transmit(hex("1B 40")); });
    const Message box =
        connectionLostMessage("The serial device hung up or failed.", AfterLoss::CommSetupConnects);
    EXPECT_EQ(rig.prompter.shown, (std::vector<Message>{box, box}));
    EXPECT_TRUE(rig.serial.writes.empty());
}

} // namespace
} // namespace zel
