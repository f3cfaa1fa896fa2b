// The virtual printer misbehaving on purpose: it hangs up the serial line or
// closes a connection at a point in the stream or a while after it, hangs up
// and comes back on request, and answers late.
#include "loopback_sockets.h"
#include "raw_terminal.h"
#include "sim/virtual_printer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace zel::sim {
namespace {

using namespace std::chrono_literals;

// Drives the virtual printer into faults and checks how a client sees them: rules whose answer
// ends in a hang-up, a reset or a close, a serial line hung up and reopened on request, and
// answers made late by answeredLate. The serial tests run the printer on a pseudo-terminal alone
// through serialOnly, open its path with openRaw and detect the hang-up with hungUp. The TCP tests
// connect a LoopbackClient and ask waitForEnding how the connection ended. Each printer gets a
// thirty-second stopAfter, so it stops by itself if a test never stops it. b turns byte notation
// into Bytes through parseBytes.
Bytes b(std::string_view notation)
{
    return parseBytes(notation);
}

// The client's end of a terminal reads its hang-up: readable, and a read
// gives no data.
bool hungUp(int fd)
{
    // Waits up to 5000 ms on the one descriptor; a timeout, a poll error or readiness without
    // POLLHUP all count as no hang-up.
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 5000) != 1 || (ready.revents & POLLHUP) == 0)
        return false;
    char byte = 0;
    // A read result of 0 or -1 both count as hung up; only a byte of real data means the line is
    // still live.
    return read(fd, &byte, 1) <= 0;
}

PrinterOptions serialOnly(std::string_view rules)
{
    PrinterOptions options;
    // With TCP off, the pseudo-terminal whose path pseudoTerminalPath gives is the only way in.
    options.tcp = false;
    options.pseudoTerminal = true;
    options.rules = parseRules(rules);
    options.stopAfter = 30s;
    return options;
}

TEST(PrinterFaultRules, ReadHangUpAndLateAnswers)
{
    // Three rules, one per line: a silent answer ending in a hang-up, a two-piece answer whose
    // second piece waits 10 ms before the hang-up, and a silent answer with no ending at all.
    const std::vector<Rule> rules = parseRules("on 1B 6D silent then hang up\n"
                                               "on 1B 76 send 00; after 10ms send 40 then hang up\n"
                                               "on 1D 49 silent\n");
    EXPECT_EQ(rules[0].answers[0].after, AfterAnswer::HangUp);
    // silent leaves the answer with no pieces; the hang-up is kept in after, not as a piece.
    EXPECT_TRUE(rules[0].answers[0].pieces.empty());
    EXPECT_EQ(rules[1].answers[0].after, AfterAnswer::HangUp);
    // The word hang alone is no ending, so the whole text is rejected.
    EXPECT_THROW(parseRules("on 1B 6D silent then hang"), NotationError);

    // Late: the first piece of each answer comes later, the pieces after it
    // keep their pauses, silence stays silence.
    const std::vector<Rule> late = answeredLate(rules, 2100ms);
    // Rule 1's first piece had no pause and comes out at 2100 ms; the second still waits its own
    // 10 ms after it, about 2110 ms after the trigger.
    EXPECT_EQ(late[1].answers[0].pieces[0].delay, 2100ms);
    EXPECT_EQ(late[1].answers[0].pieces[1].delay, 10ms);
    EXPECT_TRUE(late[2].answers[0].pieces.empty());
}

TEST(PrinterFaults, HangsUpTheSerialLineAtTheTriggerAndComesBackOnRequest)
{
    VirtualPrinter printer(serialOnly("on 1B 6D silent then hang up\non 1B 76 send 00"));
    printer.start();
    const std::string before = printer.pseudoTerminalPath();
    const int fd = testing::openRaw(before);
    ASSERT_GE(fd, 0);
    // The document ends with the trigger 1B 6D, so the hang-up comes only after every byte has
    // arrived, and received() must match the whole document.
    const Bytes document = b("1B 40 \"text\" 0A 1B 6D");
    ASSERT_EQ(write(fd, document.data(), document.size()), static_cast<ssize_t>(document.size()));
    // The client sees the hang-up first; the printer's own HungUp event is then awaited, so both
    // sides agree the line went down.
    EXPECT_TRUE(hungUp(fd));
    EXPECT_TRUE(printer.waitForEvent(PrinterEvent::Kind::HungUp, 5s));
    EXPECT_EQ(printer.received(), document);
    close(fd);

    printer.reopenSerial();
    const int again = testing::openRaw(printer.pseudoTerminalPath());
    ASSERT_GE(again, 0);
    const Bytes request = b("1B 76");
    ASSERT_EQ(write(again, request.data(), request.size()), 2);
    // The second rule still answers after reopenSerial, so the rules carry over the hang-up.
    EXPECT_EQ(testing::readBytes(again, 1, 5000ms), b("00"));
    close(again);
}

TEST(PrinterFaults, HangsUpAnIdleSerialLineOnRequest)
{
    VirtualPrinter printer(serialOnly(""));
    printer.start();
    const int fd = testing::openRaw(printer.pseudoTerminalPath());
    ASSERT_GE(fd, 0);
    // No rule fires here: the hang-up is asked for by the test while no byte has been sent.
    printer.hangUpSerial();
    EXPECT_TRUE(hungUp(fd));
    close(fd);
}

TEST(PrinterFaults, HangUpOverTcpClosesTheConnection)
{
    // Default options leave TCP on; only the rules and the stop time change.
    PrinterOptions options;
    options.rules = parseRules("on 1B 6D silent then hang up");
    options.stopAfter = 30s;
    VirtualPrinter printer(options);
    printer.start();
    testing::LoopbackClient client(printer.tcpPort());
    client.send(b("1B 6D"));
    // Over TCP the same hang-up rule shows to the client as an orderly close, not a reset.
    EXPECT_EQ(testing::waitForEnding(client.descriptor(), 5000ms), testing::Ending::Closed);
}

TEST(PrinterFaults, ResetsTheConnectionASetTimeAfterTheCommandAndDoesItAgainOnTheNext)
{
    const std::vector<Rule> rules = parseRules("on 1D FF silent then after 300ms reset\n"
                                               "on 1B 76 send 00 then after 20ms close\n");
    EXPECT_EQ(rules[0].answers[0].after, AfterAnswer::Reset);
    EXPECT_EQ(rules[0].answers[0].afterDelay, 300ms);
    EXPECT_EQ(rules[1].answers[0].afterDelay, 20ms);
    // An after delay with no ending word behind it is rejected.
    EXPECT_THROW(parseRules("on 1D FF silent then after 300ms"), NotationError);

    PrinterOptions options;
    options.rules = rules;
    options.stopAfter = 30s;
    VirtualPrinter printer(options);
    printer.start();
    // Two connections in turn show that the rule fires again on each new connection, not just once
    // per printer.
    for (int connection = 1; connection <= 2; ++connection) {
        SCOPED_TRACE(connection);
        testing::LoopbackClient client(printer.tcpPort());
        const auto sent = std::chrono::steady_clock::now();
        client.send(b("1D FF"));
        EXPECT_EQ(testing::waitForEnding(client.descriptor(), 5000ms), testing::Ending::Reset);
        // The clock starts just before the send, so 300 ms is a lower bound on what the client
        // waits.
        EXPECT_GE(std::chrono::steady_clock::now() - sent, 300ms);
    }
    // The printer records a reset just after it made it.
    EXPECT_TRUE(printer.waitUntil(
        [](const Recording &recording) { return recording.count(PrinterEvent::Kind::ResetByPrinter) == 2; },
        5000ms));
    // Each connection's bytes apart.
    const Recording recording = printer.recording();
    // receivedOn takes the connection number, counted from 1 in the order the connections came.
    EXPECT_EQ(recording.receivedOn(1), b("1D FF"));
    EXPECT_EQ(recording.receivedOn(2), b("1D FF"));
}

TEST(PrinterFaults, ALatePrinterAnswersNoEarlierThanItsLateness)
{
    PrinterOptions options;
    options.rules = answeredLate(parseRules("on 1B 76 send 00"), 300ms);
    options.stopAfter = 30s;
    VirtualPrinter printer(options);
    printer.start();
    testing::LoopbackClient client(printer.tcpPort());
    client.send(b("1B 76"));
    EXPECT_EQ(client.receive(1), b("00"));
    const Recording recording = printer.recording();
    ASSERT_EQ(recording.sent.size(), 1u);
    ASSERT_FALSE(recording.received.empty());
    // Uses the printer's own time stamps: the answer's send time minus the time of the last chunk
    // received, which carried the trigger.
    EXPECT_GE(recording.sent[0].at - recording.received.back().at, 300ms);
}

} // namespace
} // namespace zel::sim
