// The TCP client link against a small printer stand-in listening on 127.0.0.1.
#include "link/link_error.h"
#include "link/printer_link.h"
#include "link/program_link.h"
#include "link/tcp_client.h"
#include "support/fake_transport.h"
#include "support/link_fakes.h"
#include "support/loopback_pump.h"
#include "support/real_time_services.h"
#include "support/wait_until.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>

namespace zel {
namespace {

using namespace std::chrono_literals;
using testing::ProgramEnded;
using testing::waitUntil;

// Shown whenever a TCP connection attempt fails, with the title and number text matched exactly.
const Message refusedBox{"Error connecting to ethernet printer.  Error # 9.\n"
                         "Click OK to modify the parameters and try again, or Cancel to exit the program.",
                         "Serial Port Error", MessageIcon::Critical, MessageButtons::OkCancel};

// The printer's end: accepts connections and keeps them.
struct Peer
{
    // Port 0 lets the system pick a free loopback port, which port() then reports.
    Peer() { EXPECT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0)); }

    std::int32_t port() const { return server.serverPort(); }
    // Waits for the next connection and returns it.
    QTcpSocket *accept(EventPump &pump)
    {
        // Pumps events for up to 15 s until a connection is pending, and returns null on timeout.
        // Callers check the result with ASSERT_NE.
        if (!waitUntil(
                pump, [&] { return server.hasPendingConnections(); }, 15000ms))
            return nullptr;
        // The socket is owned by connections, so the raw pointer returned stays valid for as long
        // as the peer lives.
        connections.emplace_back(server.nextPendingConnection());
        return connections.back().get();
    }
    // Waits up to 5 s for at least count bytes, ignoring the wait's result, then returns
    // everything available. A short or long read therefore shows up as a mismatch in the caller's
    // comparison.
    static Bytes received(EventPump &pump, QTcpSocket *socket, std::size_t count)
    {
        waitUntil(
            pump, [&] { return socket->bytesAvailable() >= static_cast<qint64>(count); }, 5000ms);
        return socket->readAll().toStdString();
    }

    QTcpServer server;
    std::vector<std::unique_ptr<QTcpSocket>> connections;
};

// A port on 127.0.0.1 where nothing listens.
std::int32_t closedPort()
{
    // Listening on port 0 and closing again yields a loopback port that nothing is left listening
    // on.
    QTcpServer probe;
    probe.listen(QHostAddress(QHostAddress::LocalHost), 0);
    const std::int32_t port = probe.serverPort();
    probe.close();
    return port;
}

struct TcpRig : testing::RealTimeServices
{
    // Address and port are set before any OpenComm, which is what makes the link dial this peer.
    explicit TcpRig(std::int32_t port)
    {
        settings.sIPAddress = "127.0.0.1";
        settings.lTcpPort = port;
    }

    // Opens the link in `mode` and returns the printer's end of the connection.
    QTcpSocket *open(CommMode mode, Peer &peer)
    {
        // Lets the chooser answer with mode, opens the link, then waits for the peer to accept the
        // resulting connection.
        chooser.pick(mode);
        link.OpenComm();
        return peer.accept(pump);
    }

    testing::FakeTransport serial;
    // Base classes are built before members, so the clock, pump and prompter of RealTimeServices
    // already exist when the client takes them.
    TcpClient tcp{clock, pump, prompter};
    testing::FakeTransport usb;
    CommMode iCommMode = CommMode::SerialOnly;
    ConnectionSettings settings;
    PrinterLink link{iCommMode, settings, services(), LinkTransports{serial, tcp, usb}};
};

// Elapsed time since start on the steady clock, truncated to whole milliseconds.
Milliseconds since(TimePoint start)
{
    return std::chrono::duration_cast<Milliseconds>(std::chrono::steady_clock::now() - start);
}

// The open takes at least the full 5 s connection wait even though the peer accepts at once.
// Timer1 is left at 1000, and the busy pointer is set once and cleared once. Bytes 00 and FF
// arrive unaltered, and no box is shown.
TEST(TcpLink, ConnectsAfterTheFullWaitAndBytesArriveExact)
{
    Peer peer;
    TcpRig rig(peer.port());
    const TimePoint start = rig.clock.now();
    QTcpSocket *printer = rig.open(CommMode::Ethernet, peer);
    ASSERT_NE(printer, nullptr);
    EXPECT_GE(since(start), 5000ms);
    EXPECT_EQ(rig.tcp.State(), SocketState::Connected);
    EXPECT_EQ(rig.tcp.Timer1().Interval(), 1000);
    EXPECT_EQ(rig.busy.changes, (std::vector<bool>{true, false}));
    rig.link.Transmit(hex("1B 40 00 FF"));
    EXPECT_EQ(Peer::received(rig.pump, printer, 4), hex("1B 40 00 FF"));
    EXPECT_TRUE(rig.prompter.shown.empty());
}

// Of the ten bytes buffered, ReadData(3) takes three and leaves seven. PurgeInComm then drops
// those seven.
TEST(TcpLink, ReadDataTakesAtMostTheCountAndLeavesTheRest)
{
    Peer peer;
    TcpRig rig(peer.port());
    QTcpSocket *printer = rig.open(CommMode::Ethernet, peer);
    ASSERT_NE(printer, nullptr);
    printer->write(QByteArray::fromStdString(hex("00 01 02 03 04 05 06 07 08 09")));
    printer->flush();
    ASSERT_TRUE(waitUntil(
        rig.pump, [&] { return rig.link.InputDataLen() == 10; }, 5000ms));
    EXPECT_EQ(rig.link.ReadData(3), hex("00 01 02"));
    EXPECT_EQ(rig.link.InputDataLen(), 7);
    rig.link.PurgeInComm();
    EXPECT_EQ(rig.link.InputDataLen(), 0);
}

// The first attempt on the closed port fails and shows the box once. Ok reopens the chooser, whose
// step moves the port to the peer. Two full 5 s waits, the failed one and the successful one, give
// the 10 s minimum.
TEST(TcpLink, RefusedConnectionShowsTheBoxAndOkRetriesWithTheCorrectedPort)
{
    Peer peer;
    TcpRig rig(closedPort());
    rig.chooser.pick(CommMode::Ethernet);
    rig.chooser.steps.push_back([&] {
        rig.settings.lTcpPort = peer.port();
        return CommMode::Ethernet;
    });
    rig.prompter.answers = {MessageAnswer::Ok};
    const TimePoint start = rig.clock.now();
    rig.link.OpenComm();
    EXPECT_GE(since(start), 10000ms);
    EXPECT_EQ(rig.prompter.shown, std::vector<Message>{refusedBox});
    EXPECT_EQ(rig.chooser.shownCount, 2);
    EXPECT_EQ(rig.tcp.State(), SocketState::Connected);
    EXPECT_NE(peer.accept(rig.pump), nullptr);
}

class PortOutOfRange : public ::testing::TestWithParam<std::int32_t>
{
};

// The listener sits on the parameter cut to 16 bits, for example 70000 & 0xFFFF = 4464 and -1
// gives 65535. The test then checks that the link's refusal never produced a connection there.
// Cancel ends the program once.
TEST_P(PortOutOfRange, IsRefusedAndNeverDialledAsAnotherPort)
{
    // The port a 16-bit cut would reach, when it is free to listen on.
    QTcpServer wrapped;
    wrapped.listen(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(GetParam() & 0xFFFF));
    TcpRig rig(GetParam());
    rig.chooser.pick(CommMode::Ethernet);
    rig.prompter.answers = {MessageAnswer::Cancel};
    EXPECT_THROW(rig.link.OpenComm(), ProgramEnded);
    EXPECT_EQ(rig.prompter.shown, std::vector<Message>{refusedBox});
    EXPECT_EQ(rig.program.endCalls, 1);
    rig.pump.letEventsRun();
    EXPECT_FALSE(wrapped.hasPendingConnections());
}

// 70000 is above the 16-bit range, and 0 and -1 are below any usable port.
INSTANTIATE_TEST_SUITE_P(Tcp, PortOutOfRange, ::testing::Values(70000, 0, -1));

// In this mode the link opens the TCP connection and drops it without sending anything: the
// printer's end leaves the connected state within 5 s with no data. Transmit then goes to the
// serial transport.
TEST(TcpLink, SerialWithEthernetOnlyProvesThePortAndCloses)
{
    Peer peer;
    TcpRig rig(peer.port());
    QTcpSocket *proof = rig.open(CommMode::SerialWithEthernet, peer);
    ASSERT_NE(proof, nullptr);
    EXPECT_TRUE(waitUntil(
        rig.pump, [&] { return proof->state() != QAbstractSocket::ConnectedState; }, 5000ms));
    EXPECT_EQ(proof->readAll(), QByteArray());
    rig.link.Transmit(hex("1B 40"));
    EXPECT_EQ(rig.serial.writes, std::vector<Bytes>{hex("1B 40")});
}

// Drives TcpClient on its own, without PrinterLink. Once the printer's close has taken the client
// out of the connected state, Transmit raises LinkError and shows no box.
TEST(TcpLink, TransmitAfterThePrinterClosedRaisesLinkError)
{
    Peer peer;
    SteadyClock clock;
    QtEventPump pump;
    testing::ScriptedPrompter prompter;
    TcpClient client(clock, pump, prompter);
    ConnectionSettings settings;
    settings.lTcpPort = peer.port();
    client.InitComm(settings);
    QTcpSocket *printer = peer.accept(pump);
    ASSERT_NE(printer, nullptr);
    printer->close();
    ASSERT_TRUE(waitUntil(
        pump, [&] { return client.State() != SocketState::Connected; }, 5000ms));
    EXPECT_THROW(client.Transmit(hex("1B 40")), LinkError);
    EXPECT_TRUE(prompter.shown.empty());
}

// A USB control that is never there.
class AbsentUsb final : public UsbControl
{
public:
    // Reports closed, zero counts and empty input, and ignores every setter.
    bool PortOpen() override { return false; }
    void setPortOpen(bool) override {}
    std::int16_t InBufferCount() override { return 0; }
    void setInBufferCount(std::int16_t) override {}
    void setInBufferSize(std::int16_t) override {}
    void setInputLen(std::int16_t) override {}
    Bytes Input() override { return {}; }
    void Output(const Bytes &) override {}
    void setRThreshold(std::int16_t) override {}
    std::int16_t OutBufferCount() override { return 0; }
    void setOutBufferCount(std::int16_t) override {}
};

// ProgramLink assembles its own link with a real TCP client around the given USB control. After
// the reset the link dials again by itself: a second connection is accepted and carries the data,
// with no box and no second chooser showing.
TEST(TcpLink, AResetByThePrinterConnectsAgainWithoutABox)
{
    Peer peer;
    testing::RealTimeServices real;
    auto &[clock, pump, prompter, program, chooser, busy] = real;
    AbsentUsb usb1;
    CommMode iCommMode = CommMode::SerialOnly;
    ConnectionSettings settings;
    settings.lTcpPort = peer.port();
    ProgramLink programLink(iCommMode, settings, real.services(), usb1);
    PrinterLink &link = programLink.link();

    chooser.pick(CommMode::Ethernet);
    link.OpenComm();
    QTcpSocket *first = peer.accept(pump);
    ASSERT_NE(first, nullptr);
    // SO_LINGER on with a zero timeout makes the following abort close with a TCP reset instead of
    // an orderly close.
    const linger reset{1, 0};
    ::setsockopt(static_cast<int>(first->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    first->abort();
    QTcpSocket *second = peer.accept(pump);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(waitUntil(
        pump, [&] { return programLink.tcp().State() == SocketState::Connected; }, 10000ms));
    link.Transmit(hex("1B 40"));
    EXPECT_EQ(Peer::received(pump, second, 2), hex("1B 40"));
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(chooser.shownCount, 1);
}

// The program's link on a real socket in virtual time: each connection wait
// lets the socket's events run until the attempt is decided, then moves the
// clock over the whole 5 s.
struct VirtualTimeRig
{
    explicit VirtualTimeRig(std::int32_t port)
    {
        settings.lTcpPort = port;
        // Tells the loopback pump when a connection attempt is decided, meaning connected or
        // errored. The pump then moves the virtual clock over the rest of the 5 s wait.
        pump.settled = [this] {
            const std::int32_t state = programLink.tcp().State();
            return state == SocketState::Connected || state == SocketState::Error;
        };
    }

    // Opens the link in comm mode 3 and returns the printer's end of the connection.
    QTcpSocket *open(Peer &peer)
    {
        chooser.pick(CommMode::Ethernet);
        link.OpenComm();
        return peer.accept(testPump);
    }

    bool waitUntil(const std::function<bool()> &condition)
    {
        // Waits in real time through the separate testPump, for up to 15 s.
        return testing::waitUntil(testPump, condition, 15000ms);
    }

    testing::VirtualClock clock;
    testing::LoopbackPump pump{clock};
    testing::ScriptedPrompter prompter;
    testing::RecordingProgramControl program;
    testing::ScriptedCommModeChooser chooser;
    testing::FakeBusyPointer busy;
    AbsentUsb usb1;
    CommMode iCommMode = CommMode::SerialOnly;
    ConnectionSettings settings;
    // The link runs on this rig's virtual clock and loopback pump, while the test's own waits use
    // testPump.
    ProgramLink programLink{iCommMode, settings, LinkServices{clock, pump, prompter, program, chooser, busy},
                            usb1};
    PrinterLink &link = programLink.link();
    // The test's own waits, in real time, apart from the link's.
    QtEventPump testPump;
};

// The printer drops the connection with a reset.
void resetByThePrinter(QTcpSocket *printer)
{
    const linger reset{1, 0};
    ::setsockopt(static_cast<int>(printer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    printer->abort();
}

// A connection in comm mode 3 that stands, in virtual time.
class StandingConnection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        printer = rig.open(peer);
        ASSERT_NE(printer, nullptr);
    }
    // The printer resets the connection and no longer listens on its port.
    void printerGoesAway()
    {
        // The listener closes before the reset, so the link's automatic reconnect is refused
        // rather than accepted.
        peer.server.close();
        resetByThePrinter(printer);
    }

    Peer peer;
    // Declared after peer, so peer.port() is available when the rig is built.
    VirtualTimeRig rig{peer.port()};
    QTcpSocket *printer = nullptr;
};

TEST_F(StandingConnection, ASocketErrorShowsTheCommErrorBoxAndTheLinkGoesOn)
{
    rig.prompter.answers = {MessageAnswer::Ok};
    // Calls the error handler directly with a network error. The box text is checked only as a
    // prefix, via rfind at position 0, because the description that follows comes from the socket.
    // The later Transmit and the single chooser showing show that the existing connection is kept.
    rig.programLink.tcp().winsock1_Error(QAbstractSocket::NetworkError);
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    const Message &box = rig.prompter.shown[0];
    EXPECT_EQ(box.title, "Comm. Error");
    EXPECT_EQ(box.text.rfind("Winsock Error\nError number =  10050\nError Description = ", 0), 0u)
        << box.text;
    EXPECT_EQ(box.icon, MessageIcon::Critical);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);

    rig.link.Transmit(hex("1B 40"));
    EXPECT_EQ(Peer::received(rig.testPump, printer, 2), hex("1B 40"));
    EXPECT_EQ(rig.chooser.shownCount, 1) << "no new connection";
}

// The reconnect to the closed port fails and shows the box. Ok opens the chooser, whose step
// switches to the moved peer's port. The link then connects there, data flows, and the program is
// not ended.
TEST_F(StandingConnection, AFailedReconnectAfterAResetShowsTheBoxAndOkConnectsWithTheDialogsSettings)
{
    // The printer comes back on another port, which the operator enters in the dialog.
    Peer moved;
    rig.prompter.answers = {MessageAnswer::Ok};
    rig.chooser.steps.push_back([&] {
        rig.settings.lTcpPort = moved.port();
        return CommMode::Ethernet;
    });
    printerGoesAway();

    QTcpSocket *second = moved.accept(rig.testPump);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(rig.waitUntil([&] { return rig.programLink.tcp().State() == SocketState::Connected; }));
    EXPECT_EQ(rig.prompter.shown, std::vector<Message>{refusedBox});
    EXPECT_EQ(rig.chooser.shownCount, 2);
    rig.link.Transmit(hex("1B 40"));
    EXPECT_EQ(Peer::received(rig.testPump, second, 2), hex("1B 40"));
    EXPECT_EQ(rig.program.endCalls, 0);
}

TEST_F(StandingConnection, AFailedReconnectAfterAResetEndsTheProgramOnCancel)
{
    rig.prompter.answers = {MessageAnswer::Cancel};
    const TimePoint wentAway = rig.clock.now();
    printerGoesAway();

    ASSERT_TRUE(rig.waitUntil([&] { return rig.program.endCalls > 0; }));
    // On the virtual clock, exactly one 5000 ms connection wait passes between the reset and the
    // end of the program.
    EXPECT_EQ(rig.clock.now() - wentAway, 5000ms) << "the box comes after one full connection wait";
    EXPECT_EQ(rig.program.endCalls, 1);
    EXPECT_EQ(rig.prompter.shown, std::vector<Message>{refusedBox});
    EXPECT_EQ(rig.chooser.shownCount, 1) << "no dialog after Cancel";
}

// Each socket state maps to the number listed in the table. UnconnectedState with the second
// argument true gives 9 instead of 0.
TEST(SocketStateNumber, FollowsTheClientControlsNumbering)
{
    const std::vector<std::pair<QAbstractSocket::SocketState, std::int32_t>> table{
        {QAbstractSocket::UnconnectedState, 0}, {QAbstractSocket::BoundState, 1},
        {QAbstractSocket::ListeningState, 2},   {QAbstractSocket::HostLookupState, 4},
        {QAbstractSocket::ConnectingState, 6},  {QAbstractSocket::ConnectedState, 7},
        {QAbstractSocket::ClosingState, 8}};
    for (const auto &[state, number] : table)
        EXPECT_EQ(socketStateNumber(state, false), number) << state;
    EXPECT_EQ(socketStateNumber(QAbstractSocket::UnconnectedState, true), 9);
}

// The number is printed after "=" with two blanks, and the description follows as given. A remote
// close maps to 10054.
TEST(SocketErrorMessage, NumberCarriesItsOwnBlank)
{
    EXPECT_EQ(socketErrorMessage(10061, "Connection refused"),
              (Message{"Winsock Error\nError number =  10061\nError Description = Connection refused",
                       "Comm. Error", MessageIcon::Critical, MessageButtons::Ok}));
    EXPECT_EQ(socketErrorNumber(QAbstractSocket::RemoteHostClosedError), 10054);
}

} // namespace
} // namespace zel
