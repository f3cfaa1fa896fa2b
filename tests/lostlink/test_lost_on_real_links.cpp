// Every job that waits for an answer of the printer, against the virtual
// printer on its real links, which it leaves during the wait: it closes or
// resets the TCP connection, or hangs up the serial line. The job ends with
// one box naming the lost connection long before its wait would run out, the
// busy state is released, no connection is made behind the job's back, and
// after Comm Setup the same job runs to its end.
#include "answer_waits.h"
#include "link/link_error.h"
#include "link/serial_transport.h"
#include "link/tcp_client.h"
#include "shell/job_frame.h"
#include "shell/print_message.h"
#include "shell/tcp_window_rig.h"
#include "sim/virtual_printer.h"
#include "support/fake_transport.h"
#include "support/link_fakes.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace zel {
namespace {

using namespace std::chrono_literals;

enum class Leaving { TcpClose, TcpReset, SerialHangUp };

const char *endingOf(Leaving leaving)
{
    switch (leaving) {
    case Leaving::TcpClose:
        return "close";
    case Leaving::TcpReset:
        return "reset";
    case Leaving::SerialHangUp:
        return "hang up";
    }
    return "";
}

const char *nameOf(Leaving leaving)
{
    switch (leaving) {
    case Leaving::TcpClose:
        return "TcpClose";
    case Leaving::TcpReset:
        return "TcpReset";
    case Leaving::SerialHangUp:
        return "SerialHangUp";
    }
    return "";
}

sim::PrinterOptions printerWith(const std::string &rules)
{
    sim::PrinterOptions options;
    options.pseudoTerminal = true;
    options.rules = sim::parseRules(rules);
    options.stopAfter = 120s;
    return options;
}

// The link in real time on the printer's TCP connection or serial line
// ("Com 9"); only the TCP client's 5 s connection wait runs in virtual time.
struct RealLinkRig
{
    RealLinkRig(Leaving leaving, const std::string &rules) : printer(printerWith(rules))
    {
        printer.start();
        defs.sModelName = "K310";
        defs.bModelK310 = true;
        defs.iClampDelay = 5;
        defs.connection.sIPAddress = "127.0.0.1";
        defs.connection.lTcpPort = printer.tcpPort();
        defs.connection.lCommPort = 9;
        mode = leaving == Leaving::SerialHangUp ? CommMode::SerialOnly : CommMode::Ethernet;
        connectPump.settled = [this] { return tcp.State() == SocketState::Connected; };
        tcp.setResetHandler([this] { link.ReconnectAfterReset(); });
        commSetup();
    }

    // What the Comm Setup button does, with the printer's serial line as Com 9.
    void commSetup()
    {
        qputenv("ZELDEMO_COM9", QByteArray::fromStdString(printer.pseudoTerminalPath()));
        chooser.pick(mode);
        link.OpenComm();
    }

    std::size_t connections() const { return printer.recording().count(sim::PrinterEvent::Kind::Connected); }

    sim::VirtualPrinter printer;
    GlobalDefs defs;
    CommMode mode = CommMode::Ethernet;
    SteadyClock clock;
    QtEventPump pump;
    testing::VirtualClock connectClock;
    testing::LoopbackPump connectPump{connectClock};
    testing::ScriptedPrompter prompter;
    testing::FakeProgramControl program;
    testing::ScriptedCommModeChooser chooser;
    BusyState busy;
    SerialTransport serial;
    TcpClient tcp{connectClock, connectPump, prompter};
    testing::FakeTransport usb;
    PrinterLink link{defs.iCommMode, defs.connection,
                     LinkServices{clock, pump, prompter, program, chooser, busy},
                     LinkTransports{serial, tcp, usb}};
    PrintMessage box{busy, [this] { link.letEventsRun(); }};
    testing::JobRunner jobs{link,
                            defs,
                            prompter,
                            [this](const std::function<void()> &job) { runPrintJob(box, prompter, job); },
                            [this](const std::function<void()> &job) { runQuietJob(busy, prompter, job); },
                            [](std::function<void()> action) { QTimer::singleShot(0, std::move(action)); }};
};

class LostOnRealLink : public ::testing::TestWithParam<std::tuple<testing::AnswerWait, Leaving>>
{
};

TEST_P(LostOnRealLink, EndsTheJobWithOneBoxAndTheNextClickWorksAfterCommSetup)
{
    const auto &[wait, leaving] = GetParam();
    RealLinkRig rig(leaving, testing::rulesUpToLoss(wait, endingOf(leaving)));
    ASSERT_FALSE(rig.link.lostConnection());
    rig.prompter.answers.push_back(MessageAnswer::Ok);

    const auto start = std::chrono::steady_clock::now();
    wait.click(rig.jobs);
    // Every wait named here would run on for 2 s at least.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "the wait ran on after the loss";

    const std::optional<std::string> lost = rig.link.lostConnection();
    ASSERT_TRUE(lost);
    const AfterLoss next =
        leaving == Leaving::SerialHangUp ? AfterLoss::CommSetupConnects : AfterLoss::LinkConnectsAgain;
    EXPECT_EQ(rig.prompter.shown, std::vector<Message>{connectionLostMessage(*lost, next)});
    EXPECT_FALSE(rig.busy.busy());
    // Events that came with the loss have all run: no connection was made.
    rig.link.letEventsRun();
    rig.link.letEventsRun();
    EXPECT_EQ(rig.connections(), leaving == Leaving::SerialHangUp ? 0u : 1u);
    EXPECT_TRUE(rig.link.lostConnection());

    rig.printer.setRules(sim::standardRules());
    if (leaving == Leaving::SerialHangUp)
        rig.printer.reopenSerial();
    rig.commSetup();
    rig.printer.clearRecording();
    wait.click(rig.jobs);
    EXPECT_EQ(rig.prompter.shown.size(), 1u) << rig.prompter.shown.back().text;
    const Bytes last = hex(wait.lastWrite);
    EXPECT_TRUE(rig.printer.waitUntil(
        [&](const sim::Recording &recording) {
            const Bytes received = recording.receivedBytes();
            return received.size() >= last.size() && received.substr(received.size() - last.size()) == last;
        },
        5s));
}

INSTANTIATE_TEST_SUITE_P(Faults, LostOnRealLink,
                         ::testing::Combine(::testing::ValuesIn(testing::answerWaits()),
                                            ::testing::Values(Leaving::TcpClose, Leaving::TcpReset,
                                                              Leaving::SerialHangUp)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    nameOf(std::get<1>(info.param));
                         });

} // namespace
} // namespace zel
