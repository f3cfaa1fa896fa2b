// The virtual printer over TCP: answers, silence, timing, cutting short,
// connection endings, refusal, recording and its own stop.
#include "loopback_sockets.h"
#include "sim/virtual_printer.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

namespace zel::sim {
namespace {

using namespace std::chrono_literals;
using testing::Ending;
using testing::LoopbackClient;

// Exercises the virtual printer over TCP on a loopback address: each test starts a printer from
// PrinterOptions, connects a LoopbackClient, a raw socket or a QTcpSocket to tcpPort, sends
// command bytes and checks the answers, their timing and the Recording of what was received and
// sent. Rules come from parseRules through rulesOnly, or are the printer's own when the options
// carry none. Waits such as waitForReceived, waitForEvent and waitUntil watch the recording up to
// a timeout, and the Qt test shows they run the caller's Qt events meanwhile. The last groups
// check which addresses count as loopback and the printer's lifetime.
Bytes b(std::string_view notation)
{
    return parseBytes(notation);
}

// Builds options from rule text alone; rulesOnly("") is used where a test needs no scripted
// answer.
PrinterOptions rulesOnly(std::string_view ruleText)
{
    PrinterOptions options;
    options.rules = parseRules(ruleText);
    options.stopAfter = 30s;
    return options;
}

TEST(VirtualPrinterTcp, AnswersTheScriptedQueryAnswerAfterInitialise)
{
    // The answer starts with 5F, not the query code A3: a scripted rule sends exactly its bytes.
    VirtualPrinter printer(rulesOnly(R"(on 1D 49 40 A3 send 5F "1.23A")"));
    printer.start();
    LoopbackClient client(printer.tcpPort());
    ASSERT_TRUE(client.connected());

    // 1B 40 has no rule in this printer and gets no answer, so the first six bytes back are the
    // query's answer.
    client.send(b("1B 40 1D 49 40 A3"));

    EXPECT_EQ(client.receive(6), b("5F 31 2E 32 33 41"));
    // waitForReceived counts bytes: six is both commands together.
    EXPECT_TRUE(printer.waitForReceived(6, 5s));
    EXPECT_EQ(printer.received(), b("1B 40 1D 49 40 A3"));
}

// Answer lengths N of the information queries, one row per query code.
TEST(VirtualPrinterTcp, StandardRulesAnswerEveryQueryWithItsFixedLength)
{
    // Each length includes the code byte that starts the answer, which the check on answer[0]
    // confirms.
    const std::vector<std::pair<std::uint8_t, std::size_t>> lengths = {
        {0x23, 12}, {0x27, 17}, {0x97, 6},  {0xA3, 6},  {0x83, 10}, {0x87, 10},
        {0x8B, 10}, {0x8F, 10}, {0x93, 10}, {0xA7, 10}, {0xAF, 10},
    };
    PrinterOptions options;
    options.stopAfter = 30s;
    VirtualPrinter printer(options);
    printer.start();
    LoopbackClient client(printer.tcpPort());
    for (const auto &[code, length] : lengths) {
        // One query at a time, each answer read whole before the next, so any surplus byte would
        // show up in the check on 1B 76 at the end.
        client.send(b("1D 49 40") + Bytes(1, static_cast<char>(code)));
        const Bytes answer = client.receive(length, 5s);
        ASSERT_EQ(answer.size(), length) << "query " << toHex(Bytes(1, static_cast<char>(code)));
        EXPECT_EQ(static_cast<std::uint8_t>(answer[0]), code);
    }
    // Nothing beyond the fixed lengths: the next byte is the answer to ESC v.
    client.send(b("1B 76"));
    EXPECT_EQ(client.receive(1), b("00"));
}

TEST(VirtualPrinterTcp, StandardRulesAnswerEraseMicrAndPaperStatus)
{
    PrinterIdentity identity;
    PrinterOptions options;
    // The third argument comes back as the text of the 1B 77 01 answer: 00, then 31 32 33, then
    // 0D.
    options.rules = standardRules(identity, 0ms, "123");
    options.stopAfter = 30s;
    VirtualPrinter printer(options);
    printer.start();
    LoopbackClient client(printer.tcpPort());

    client.send(b("1D 40 31"));
    // Only the length of the answer to 1D 40 31 is checked, one byte.
    EXPECT_EQ(client.receive(1).size(), 1u);
    client.send(b("1B 77 01"));
    EXPECT_EQ(client.receive(5), b("00 31 32 33 0D"));
    client.send(b("1B 76"));
    EXPECT_EQ(client.receive(1), b("00"));
}

TEST(VirtualPrinterTcp, SilentRuleSendsNoByte)
{
    VirtualPrinter printer(rulesOnly("on 1B 76 silent\n"
                                     "on 1D 49 40 97 send 97 \"B1.07\"\n"));
    printer.start();
    LoopbackClient client(printer.tcpPort());

    // Were ESC v answered, its byte would come before the query's answer.
    client.send(b("1B 76"));
    client.send(b("1D 49 40 97"));

    EXPECT_EQ(client.receive(6), b("97") + "B1.07");
    // The recording holds one send, the query's answer; the silent rule added no entry.
    EXPECT_TRUE(printer.recording().sent.size() == 1);
}

TEST(VirtualPrinterTcp, CommandsInsideDataDoNotTrigger)
{
    VirtualPrinter printer(rulesOnly("on 1B 76 send 00\n"
                                     "on 1D 49 40 A3 send A3 \"1.00A\"\n"));
    printer.start();
    LoopbackClient client(printer.tcpPort());

    // A CODE128 bar code whose five data bytes hold 1B 76.
    client.send(b("1D 6B 49 05 1B 76 1B 76 30") + b("1D 49 40 A3"));

    // Only the A3 query answers, so the 1B 76 pairs inside the bar code data were not taken as
    // commands.
    EXPECT_EQ(client.receive(6), b("A3") + "1.00A");
}

TEST(VirtualPrinterTcp, DelayedPiecesAndCutShortAnswer)
{
    // The 1B 77 01 answer has two pieces, 80 ms then 40 ms more; the 0x23 answer is cut to its
    // first four bytes; 1B 40 answers 7F to show where the next answer starts.
    VirtualPrinter printer(rulesOnly("on 1B 77 01 after 80ms send 00; after 40ms send \"12\" CR\n"
                                     "on 1D 49 40 23 send 23 \"ZV000314159\" cut 4\n"
                                     "on 1B 40 send 7F\n"));
    printer.start();
    LoopbackClient client(printer.tcpPort());

    client.send(b("1B 77 01"));
    EXPECT_EQ(client.receive(4), b("00 31 32 0D"));
    client.send(b("1D 49 40 23"));
    EXPECT_EQ(client.receive(4), b("23") + "ZV0");
    // The next byte is the answer to the next command: the rest was cut.
    client.send(b("1B 40"));
    EXPECT_EQ(client.receive(1), b("7F"));

    const Recording recording = printer.recording();
    // Four sends: the two pieces, the cut answer, and 7F.
    ASSERT_EQ(recording.sent.size(), 4u);
    const auto commandAt = recording.received.front().at;
    // Measured from the first received chunk, so the 80 ms runs from the command's arrival, and
    // the second piece goes out at least 40 ms after the first.
    EXPECT_GE(recording.sent[0].at - commandAt, 80ms);
    EXPECT_GE(recording.sent[1].at - recording.sent[0].at, 40ms);
}

TEST(VirtualPrinterTcp, AnswersInTurnThenSilence)
{
    // Four answers used in turn, then silence: the fifth 1B 76 gets nothing, so 7F directly
    // follows the fourth answer.
    VirtualPrinter printer(rulesOnly("on 1B 76 send 00 | send 40 | send 40 | send 00 then silent\n"
                                     "on 1B 40 send 7F\n"));
    printer.start();
    LoopbackClient client(printer.tcpPort());
    for (int i = 0; i < 5; ++i)
        client.send(b("1B 76"));
    client.send(b("1B 40"));

    EXPECT_EQ(client.receive(5), b("00 40 40 00 7F"));
}

TEST(VirtualPrinterTcp, AnswersGoOutInTheOrderOfTheirCommands)
{
    // The first answer is delayed 60 ms and the second has none; the expected bytes hold only if
    // answers keep the order of their commands.
    VirtualPrinter printer(rulesOnly("on 1B 76 after 60ms send 01\n"
                                     "on 1D 49 40 A3 send A3 \"2.00A\"\n"));
    printer.start();
    LoopbackClient client(printer.tcpPort());
    client.send(b("1B 76 1D 49 40 A3"));

    EXPECT_EQ(client.receive(7), b("01 A3") + "2.00A");
}

// One ending rule with how the client should see the end and which event the printer should
// record.
struct EndingCase
{
    const char *rule;
    Ending ending;
    PrinterEvent::Kind event;
};

TEST(VirtualPrinterTcp, ClosesOrResetsTheConnectionAfterAnAnswer)
{
    const EndingCase cases[] = {
        {"on 1B 40 send 01 then close", Ending::Closed, PrinterEvent::Kind::ClosedByPrinter},
        {"on 1B 40 silent then close", Ending::Closed, PrinterEvent::Kind::ClosedByPrinter},
        {"on 1B 40 silent then reset", Ending::Reset, PrinterEvent::Kind::ResetByPrinter},
    };
    for (const EndingCase &test : cases) {
        SCOPED_TRACE(test.rule);
        VirtualPrinter printer(rulesOnly(test.rule));
        printer.start();
        LoopbackClient client(printer.tcpPort());
        client.send(b("1B 40"));
        // Compares pointers, true only for the first element; that case sends a byte, which is
        // read before the ending is checked.
        if (test.rule == cases[0].rule) {
            EXPECT_EQ(client.receive(1), b("01"));
        }
        EXPECT_EQ(testing::waitForEnding(client.descriptor(), 5000ms), test.ending);
        EXPECT_TRUE(printer.waitForEvent(test.event, 5s));
    }
}

TEST(VirtualPrinterTcp, RefusesConnectionsWhileRefusingAndTakesThemAgainAfter)
{
    VirtualPrinter printer(rulesOnly("on 1B 76 send 00"));
    printer.start();
    const std::uint16_t port = printer.tcpPort();
    LoopbackClient before(port);
    ASSERT_TRUE(before.connected());

    // Refusing affects only new connections: the one made before still answers.
    printer.setRefusing(true);
    LoopbackClient refused(port);
    EXPECT_FALSE(refused.connected());
    // A refused connect reports ECONNREFUSED, the same as when nothing listens on the port.
    EXPECT_EQ(refused.connectError(), ECONNREFUSED);
    // The connection made before keeps working.
    before.send(b("1B 76"));
    EXPECT_EQ(before.receive(1), b("00"));

    printer.setRefusing(false);
    LoopbackClient after(port);
    EXPECT_TRUE(after.connected());
}

TEST(VirtualPrinterTcp, ClosingAndResettingOnRequest)
{
    VirtualPrinter printer(rulesOnly(""));
    printer.start();
    LoopbackClient first(printer.tcpPort());
    // Waiting for Connected first makes sure the printer has taken the connection before it is
    // asked to close it.
    ASSERT_TRUE(printer.waitForEvent(PrinterEvent::Kind::Connected, 5s));
    printer.closeConnections();
    EXPECT_EQ(testing::waitForEnding(first.descriptor(), 5000ms), Ending::Closed);

    LoopbackClient second(printer.tcpPort());
    // Counts Connected events over the whole recording, so the second connection shows as a count
    // of two.
    ASSERT_TRUE(printer.waitUntil(
        [](const Recording &recording) {
            return std::count_if(recording.events.begin(), recording.events.end(),
                                 [](const PrinterEvent &event) {
                                     return event.kind == PrinterEvent::Kind::Connected;
                                 }) == 2;
        },
        5s));
    printer.resetConnections();
    EXPECT_EQ(testing::waitForEnding(second.descriptor(), 5000ms), Ending::Reset);
}

TEST(VirtualPrinterTcp, SendsUnaskedBytes)
{
    VirtualPrinter printer(rulesOnly(""));
    printer.start();
    LoopbackClient client(printer.tcpPort());
    ASSERT_TRUE(printer.waitForEvent(PrinterEvent::Kind::Connected, 5s));
    // Bytes go out to the connected client with no command from it.
    printer.send(b("00 FF"));
    EXPECT_EQ(client.receive(2), b("00 FF"));
}

TEST(VirtualPrinterRecording, KeepsReadsInOrderWithTimeStampsAndConnections)
{
    VirtualPrinter printer(rulesOnly("on 1B 76 send 00"));
    printer.start();
    {
        // The first client lives in this block, so leaving it closes the connection and the
        // printer records PeerClosed.
        LoopbackClient client(printer.tcpPort());
        client.send(b("1B 40"));
        // Waiting between the two sends keeps them apart, so received has one entry per send.
        ASSERT_TRUE(printer.waitForReceived(2, 5s));
        client.send(b("1B 76"));
        EXPECT_EQ(client.receive(1), b("00"));
    }
    ASSERT_TRUE(printer.waitForEvent(PrinterEvent::Kind::PeerClosed, 5s));
    LoopbackClient client(printer.tcpPort());
    client.send(b("0A"));
    // Five bytes in all across both connections: two, two and one.
    ASSERT_TRUE(printer.waitForReceived(5, 5s));

    const Recording recording = printer.recording();
    ASSERT_EQ(recording.received.size(), 3u);
    EXPECT_EQ(recording.received[0].bytes, b("1B 40"));
    EXPECT_EQ(recording.received[1].bytes, b("1B 76"));
    EXPECT_EQ(recording.received[2].bytes, b("0A"));
    // Connections are numbered from 1 in order of arrival.
    EXPECT_EQ(recording.received[0].connection, 1);
    EXPECT_EQ(recording.received[2].connection, 2);
    EXPECT_LE(recording.received[0].at, recording.received[1].at);
    EXPECT_LE(recording.received[1].at, recording.received[2].at);
    // sentBytes joins every send, here only the 00 answer.
    EXPECT_EQ(recording.sentBytes(), b("00"));

    printer.clearRecording();
    EXPECT_TRUE(printer.recording().received.empty());
}

TEST(VirtualPrinterRecording, WaitingLetsTheCallersQtEventsRun)
{
    VirtualPrinter printer(rulesOnly("on 1D 49 40 A3 send A3 \"3.05A\""));
    printer.start();
    // QTcpSocket needs an event loop to connect and write, and this test gives it one only through
    // the printer's waits.
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", printer.tcpPort());
    // No waitForConnected, no flush: only the event loop run by the wait
    // connects the socket and writes its bytes.
    socket.write(b("1D 49 40 A3").c_str(), 4);
    ASSERT_TRUE(printer.waitForReceived(4, 5s));
    ASSERT_TRUE(printer.waitUntil([](const Recording &recording) { return !recording.sent.empty(); }, 5s));
    // Reads until the six-byte answer is whole or a 5000 ms wait for more fails.
    while (socket.bytesAvailable() < 6 && socket.waitForReadyRead(5000)) {
    }
    EXPECT_EQ(socket.readAll().toStdString(), b("A3") + "3.05A");
}

TEST(VirtualPrinterLoopback, TakesOnlyLoopbackAddresses)
{
    // Any 127.x.x.x address and ::1 count; the wildcard addresses, other networks, a host name, an
    // IPv4-mapped IPv6 address and an empty string do not.
    const std::pair<const char *, bool> addresses[] = {
        {"127.0.0.1", true},
        {"127.0.0.2", true},
        {"127.255.255.254", true},
        {"::1", true},
        {"0.0.0.0", false},
        {"10.0.0.1", false},
        {"192.0.2.7", false},
        {"::", false},
        {"localhost", false},
        {"::ffff:10.0.0.1", false},
        {"", false},
    };
    for (const auto &[address, loopback] : addresses)
        EXPECT_EQ(isLoopbackAddress(address), loopback) << address;

    PrinterOptions options;
    options.tcpAddress = "0.0.0.0";
    VirtualPrinter printer(options);
    // start refuses the wildcard address and throws PrinterError.
    EXPECT_THROW(printer.start(), PrinterError);
}

TEST(VirtualPrinterLoopback, ListensOnIpv6Loopback)
{
    PrinterOptions options = rulesOnly("on 1B 76 send 00");
    options.tcpAddress = "::1";
    VirtualPrinter printer(options);
    printer.start();
    // A raw IPv6 socket aimed at in6addr_loopback checks that the listener is on the IPv6
    // loopback.
    const int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 target{};
    target.sin6_family = AF_INET6;
    target.sin6_port = htons(printer.tcpPort());
    target.sin6_addr = in6addr_loopback;
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&target), sizeof target), 0);
    const Bytes request = b("1B 76");
    ASSERT_EQ(write(fd, request.data(), request.size()), 2);
    EXPECT_EQ(testing::readBytes(fd, 1, 5000ms), b("00"));
    close(fd);
}

TEST(VirtualPrinterLifetime, StopsByItselfAfterTheSetTime)
{
    PrinterOptions options = rulesOnly("");
    // 50 ms replaces the thirty seconds of rulesOnly so the stop comes quickly.
    options.stopAfter = 50ms;
    VirtualPrinter printer(options);
    printer.start();
    const std::uint16_t port = printer.tcpPort();

    EXPECT_TRUE(printer.waitForEvent(PrinterEvent::Kind::StoppedByItself, 5s));
    printer.stop();
    // stop after a stop by itself leaves stoppedByItself true.
    EXPECT_TRUE(printer.stoppedByItself());
    EXPECT_FALSE(printer.running());
    // The port kept from before the stop no longer accepts connections.
    LoopbackClient late(port);
    EXPECT_FALSE(late.connected());
}

TEST(VirtualPrinterLifetime, RefusesAPortInUse)
{
    VirtualPrinter first(rulesOnly(""));
    first.start();
    PrinterOptions options = rulesOnly("");
    // The second printer asks for the port the first one holds, so its start must throw.
    options.tcpPort = first.tcpPort();
    VirtualPrinter second(options);
    EXPECT_THROW(second.start(), PrinterError);
}

} // namespace
} // namespace zel::sim
