// The link when its connection is lost, on the fakes in virtual time: an
// answer wait ends at once, a pause does not, Transmit says so, and the TCP
// link connects again by itself while idle, in a pause or once a job is over,
// never while a job uses it between its writes, between the pieces of one
// command or waits for an answer.
#include "link/link_error.h"
#include "link/tcp_client.h"
#include "link/timer_waits.h"
#include "support/link_rig.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

using namespace std::chrono_literals;
using testing::LinkRig;

constexpr const char *reason = "The printer closed or reset the TCP connection.";

TEST(LostLink, AnAnswerWaitEndsAtTheLossUnlessTheAnswerCameFirst)
{
    {
        LinkRig rig(CommMode::Ethernet);
        rig.clock.after(700ms, [&] { rig.tcp.lost = reason; });
        try {
            rig.link.awaitAnswer(10000, [&] { return rig.link.InputDataLen() > 0; });
            FAIL() << "the wait outlived the connection";
        } catch (const ConnectionLost &lost) {
            EXPECT_STREQ(lost.what(), reason);
        }
        EXPECT_EQ(rig.clock.elapsed(), 700ms);
        EXPECT_FALSE(rig.link.Timer1().Enabled());
    }
    {
        // The answer and then the close came before the wait looked.
        LinkRig rig(CommMode::Ethernet);
        rig.clock.after(700ms, [&] {
            rig.tcp.receive(hex("00"));
            rig.tcp.lost = reason;
        });
        EXPECT_TRUE(rig.link.awaitAnswer(10000, [&] { return rig.link.InputDataLen() > 0; }));
        EXPECT_EQ(rig.link.ReadData(1), hex("00"));
    }
}

TEST(LostLink, TransmitOnALostLinkSaysTheConnectionIsLost)
{
    LinkRig rig(CommMode::SerialOnly);
    rig.serial.lost = "The serial device hung up or failed.";
    EXPECT_THROW(rig.link.Transmit(hex("1B 40")), ConnectionLost);
    EXPECT_TRUE(rig.serial.writes.empty());
}

TEST(LostLink, APauseIsNoAnswerWaitAndTheIdleLinkConnectsAgainDuringIt)
{
    // A printer reset drops the connection while WaitForPrinter waits for
    // it; the TCP client's reconnect comes a little later.
    LinkRig rig(CommMode::Ethernet);
    rig.clock.after(300ms, [&] { rig.tcp.lost = reason; });
    rig.clock.after(400ms, [&] { rig.link.ReconnectAfterReset(); });
    rig.link.WaitForPrinter();
    EXPECT_EQ(rig.tcp.callCount("InitComm"), 1);
    EXPECT_FALSE(rig.link.lostConnection());
    EXPECT_TRUE(rig.prompter.shown.empty());
}

// The pauses of the jobs that follow a reset command or a logo chunk: the
// printer restarts and drops the connection 300 ms into the pause.
struct Pause
{
    const char *name;
    std::function<void(PrinterLink &)> wait;
    Milliseconds length;
};

const Pause pauses[] = {
    {"WaitTime", [](PrinterLink &link) { link.WaitTime(150); }, 15000ms},
    {"WaitForPrinter", [](PrinterLink &link) { link.WaitForPrinter(); }, 1000ms},
    {"pause on Timer1", [](PrinterLink &link) { pauseOnTimer1(link, 2000); }, 2000ms},
};

TEST(LostLink, APauseOfAJobConnectsAgainAndTheJobGoesOn)
{
    for (const Pause &pause : pauses) {
        SCOPED_TRACE(pause.name);
        LinkRig rig(CommMode::Ethernet);
        HourglassHold job(rig.busy);
        rig.clock.after(300ms, [&] { rig.tcp.lost = reason; });
        pause.wait(rig.link);
        EXPECT_EQ(rig.tcp.callCount("InitComm"), 1);
        EXPECT_GE(rig.clock.elapsed(), pause.length) << "the pause still lasts its time";
        EXPECT_TRUE(rig.prompter.shown.empty());
        rig.link.Transmit(hex("1B 40"));
        EXPECT_EQ(rig.tcp.writes, std::vector<Bytes>{hex("1B 40")});
    }
}

TEST(LostLink, APrinterThatDoesNotComeBackInAPauseGetsTheConnectionBoxes)
{
    // OK: the comm-mode dialog, and the next attempt connects; the job goes on.
    {
        LinkRig rig(CommMode::Ethernet);
        HourglassHold job(rig.busy);
        int attempts = 0;
        rig.tcp.onInitComm = [&](const ConnectionSettings &) {
            if (++attempts == 1) {
                rig.tcp.lost = reason;
                throw TcpConnectFailed(SocketState::Error);
            }
        };
        rig.prompter.answers = {MessageAnswer::Ok};
        rig.chooser.pick(CommMode::Ethernet);
        rig.clock.after(300ms, [&] { rig.tcp.lost = reason; });
        rig.link.WaitTime(150);
        EXPECT_EQ(rig.prompter.shown, std::vector<Message>{tcpFailureMessage(SocketState::Error)});
        EXPECT_EQ(rig.chooser.shownCount, 1);
        EXPECT_EQ(attempts, 2);
        EXPECT_FALSE(rig.link.lostConnection());
    }
    // Cancel ends the program.
    {
        LinkRig rig(CommMode::Ethernet);
        HourglassHold job(rig.busy);
        rig.tcp.onInitComm = [&](const ConnectionSettings &) {
            rig.tcp.lost = reason;
            throw TcpConnectFailed(SocketState::Error);
        };
        rig.prompter.answers = {MessageAnswer::Cancel};
        rig.clock.after(300ms, [&] { rig.tcp.lost = reason; });
        EXPECT_THROW(rig.link.WaitForPrinter(), testing::ProgramEnded);
        EXPECT_EQ(rig.program.endCalls, 1);
        EXPECT_EQ(rig.prompter.shown, std::vector<Message>{tcpFailureMessage(SocketState::Error)});
    }
}

TEST(LostLink, AJobToldOfTheLossIsFollowedByOneAttemptOnceItIsOver)
{
    struct Printer
    {
        const char *name;
        bool comesBack;
        MessageAnswer answer; // to the connection box, when it shows
    };
    const Printer printers[] = {{"back", true, MessageAnswer::Ok}, {"away", false, MessageAnswer::Cancel}};
    for (const Printer &printer : printers) {
        SCOPED_TRACE(printer.name);
        LinkRig rig(CommMode::Ethernet);
        bool hourglassDuringTheAttempt = false;
        rig.tcp.onInitComm = [&](const ConnectionSettings &) {
            hourglassDuringTheAttempt = rig.busy.busy();
            if (!printer.comesBack)
                throw TcpConnectFailed(SocketState::Error);
        };
        {
            HourglassHold job(rig.busy);
            rig.tcp.lost = reason;
            try {
                rig.link.Transmit(hex("1B 40"));
                FAIL() << "the job was not told of the loss";
            } catch (const ConnectionLost &lost) {
                EXPECT_EQ(lost.next(), AfterLoss::LinkConnectsAgain);
            }
            rig.link.ReconnectAfterJob(); // the job still holds the busy state
            rig.link.ReconnectAfterReset();
            EXPECT_EQ(rig.tcp.callCount("InitComm"), 0) << "a connection inside the job";
        }
        rig.link.ReconnectAfterReset(); // the socket's own handler, late
        EXPECT_EQ(rig.tcp.callCount("InitComm"), 0) << "only the job's end connects";

        rig.prompter.answers = {printer.answer};
        if (printer.comesBack) {
            rig.link.ReconnectAfterJob();
            EXPECT_TRUE(rig.prompter.shown.empty());
            EXPECT_FALSE(rig.link.lostConnection());
        } else {
            EXPECT_THROW(rig.link.ReconnectAfterJob(), testing::ProgramEnded);
            EXPECT_EQ(rig.prompter.shown, std::vector<Message>{tcpFailureMessage(SocketState::Error)});
        }
        EXPECT_EQ(rig.tcp.callCount("InitComm"), 1);
        EXPECT_TRUE(hourglassDuringTheAttempt) << "a click during the attempt would start a job";
        EXPECT_FALSE(rig.busy.busy());
    }
    // A serial link is connected again by Comm Setup alone.
    LinkRig rig(CommMode::SerialOnly);
    rig.serial.lost = "The serial device hung up or failed.";
    try {
        rig.link.Transmit(hex("1B 40"));
        FAIL() << "the job was not told of the loss";
    } catch (const ConnectionLost &lost) {
        EXPECT_EQ(lost.next(), AfterLoss::CommSetupConnects);
    }
    rig.link.ReconnectAfterJob();
    EXPECT_EQ(rig.serial.callCount("InitComm"), 0);
}

// A handler without a busy guard runs among the next events and pauses; the
// printer resets 100 ms into that pause, and the socket's handler runs.
void handlerPausesAndTheConnectionIsLost(LinkRig &rig)
{
    rig.clock.after(0ms, [&rig] {
        HourglassHold handler(rig.busy);
        rig.clock.after(100ms, [&rig] {
            rig.tcp.lost = reason;
            rig.link.ReconnectAfterReset();
        });
        EXPECT_THROW(pauseOnTimer1(rig.link, 5000), ConnectionLost);
        EXPECT_LT(rig.clock.elapsed(), 200ms) << "the handler's pause ran on after the loss";
    });
}

// The handler runs in the events a job lets run between two blocks (`turn`).
void handlerPausesBetweenTheWritesOfAJob(LinkRig &rig, const std::function<void()> &turn)
{
    HourglassHold job(rig.busy);
    rig.link.Transmit("a block of the job");
    handlerPausesAndTheConnectionIsLost(rig);
    turn();
    EXPECT_THROW(rig.link.Transmit("the next block"), ConnectionLost);
    EXPECT_EQ(rig.tcp.writes, std::vector<Bytes>{"a block of the job"});
}

TEST(LostLink, NoConnectionIsMadeBehindAJobsBack)
{
    struct Moment
    {
        const char *name;
        std::function<void(LinkRig &)> dropDuring;
    };
    const Moment moments[] = {
        {"while the busy state is held",
         [](LinkRig &rig) {
             HourglassHold job(rig.busy);
             rig.tcp.lost = reason;
             rig.link.ReconnectAfterReset();
         }},
        {"between the writes of a job that paused before",
         [](LinkRig &rig) {
             HourglassHold job(rig.busy);
             rig.link.WaitTime(1);
             rig.tcp.lost = reason;
             rig.link.ReconnectAfterReset();
         }},
        {"in a pause between the pieces of one command",
         [](LinkRig &rig) {
             HourglassHold job(rig.busy);
             rig.clock.after(100ms, [&rig] {
                 rig.tcp.lost = reason;
                 rig.link.ReconnectAfterReset();
             });
             EXPECT_THROW(rig.link.sendInPieces([&rig] {
                 rig.link.Transmit(hex("1D 23 20"));
                 pauseOnTimer1(rig.link, 40);
                 pauseOnTimer1(rig.link, 40);
                 pauseOnTimer1(rig.link, 40);
                 rig.link.Transmit("the rest of the logo");
             }),
                          ConnectionLost);
             EXPECT_EQ(rig.tcp.writes, std::vector<Bytes>{hex("1D 23 20")});
             EXPECT_LT(rig.clock.elapsed(), 120ms) << "the pause ran on after the loss";
         }},
        {"in the pause of a handler that runs in the events a job lets run between its writes",
         [](LinkRig &rig) { handlerPausesBetweenTheWritesOfAJob(rig, [&rig] { rig.link.letEventsRun(); }); }},
        {"in the pause of a handler that runs in a job's polling step between its writes",
         [](LinkRig &rig) { handlerPausesBetweenTheWritesOfAJob(rig, [&rig] { rig.link.waitStep(); }); }},
        {"in the pause of a handler that runs inside an answer wait",
         [](LinkRig &rig) {
             handlerPausesAndTheConnectionIsLost(rig);
             EXPECT_THROW(rig.link.awaitAnswer(10000, [] { return false; }), ConnectionLost);
         }},
        {"during an answer wait",
         [](LinkRig &rig) {
             // The reset handler runs among the wait's events, before the
             // wait itself looks at the link.
             rig.clock.after(100ms, [&rig] {
                 rig.tcp.lost = reason;
                 rig.link.ReconnectAfterReset();
             });
             EXPECT_THROW(rig.link.awaitAnswer(500, [] { return false; }), ConnectionLost);
         }},
        {"after a job was told of the loss",
         [](LinkRig &rig) {
             rig.tcp.lost = reason;
             EXPECT_THROW(rig.link.Transmit(hex("1B 40")), ConnectionLost);
             rig.link.ReconnectAfterReset();
         }},
    };
    for (const Moment &moment : moments) {
        SCOPED_TRACE(moment.name);
        LinkRig rig(CommMode::Ethernet);
        moment.dropDuring(rig);
        EXPECT_EQ(rig.tcp.callCount("InitComm"), 0);

        // Comm Setup connects, and from then on a drop is made good again.
        rig.chooser.pick(CommMode::Ethernet);
        rig.link.OpenComm();
        rig.tcp.lost = reason;
        rig.link.ReconnectAfterReset();
        EXPECT_EQ(rig.tcp.callCount("InitComm"), 2);
        EXPECT_FALSE(rig.link.lostConnection());
    }
}

// What the box of a lost connection will say comes next, and whether a
// handler met the loss after another in the same job told it.
TEST(LostLink, ALossIsToldOnceInAJobAndTheBoxSaysTheAttemptFollowsOnlyOverTcpInAJob)
{
    struct Case
    {
        const char *name;
        CommMode mode;
        bool inAJob;
        AfterLoss next;
    };
    const Case cases[] = {
        {"TCP in a job", CommMode::Ethernet, true, AfterLoss::LinkConnectsAgain},
        {"TCP outside any job", CommMode::Ethernet, false, AfterLoss::CommSetupConnects},
        {"serial in a job", CommMode::SerialOnly, true, AfterLoss::CommSetupConnects},
        {"USB in a job", CommMode::Usb, true, AfterLoss::CommSetupConnects},
    };
    const auto lossMetBy = [](const std::function<void()> &use) -> std::optional<ConnectionLost> {
        try {
            use();
        } catch (const ConnectionLost &lost) {
            return lost;
        }
        return std::nullopt;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LinkRig rig(c.mode);
        rig.current().lost = reason;
        for (int job = 0; job < 2; ++job) {
            std::optional<HourglassHold> hold;
            if (c.inAJob)
                hold.emplace(rig.busy);
            const auto first = lossMetBy([&] { rig.link.Transmit(hex("1B 40")); });
            const auto second = lossMetBy([&] { rig.link.awaitAnswer(1000, [] { return false; }); });
            ASSERT_TRUE(first && second);
            EXPECT_EQ(first->next(), c.next);
            EXPECT_FALSE(first->toldBefore()) << "job " << job;
            EXPECT_EQ(second->toldBefore(), c.inAJob) << "one loss, one box in a job";
        }
    }
    // A loss the transport itself reports while it writes is told the same way.
    LinkRig rig(CommMode::SerialOnly);
    HourglassHold job(rig.busy);
    rig.serial.beforeTransmit = [](const Bytes &) { throw ConnectionLost("The serial device hung up."); };
    const auto first = lossMetBy([&] { rig.link.Transmit(hex("1B 40")); });
    const auto second = lossMetBy([&] { rig.link.Transmit(hex("1B 40")); });
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->toldBefore());
    EXPECT_TRUE(second->toldBefore());
}

} // namespace
} // namespace zel
