// zel-virtual-printer: the virtual printer as a program, for the demo and for
// manual runs. It prints where it listens, records what it receives and stops
// by itself.
#include "sim/virtual_printer.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace zel::sim;

// Printed unchanged by --help. Every option it lists has a branch in parse(), so the two have to
// change together.
const char *const usage = R"(Usage: zel-virtual-printer [options]

Plays the printer for the demonstration program and its tests: it takes the
command link over TCP, a pseudo-terminal (the serial link) or a fake USB printer
node, records every byte it receives, answers requests by rules, and connects to
the program's image server to send a scanned image. It listens on loopback
addresses only, connects to loopback addresses only, and stops by itself.

Links:
  --port N              TCP port of the command link (default 9001; 0 picks a
                        free port, which is printed)
  --address ADDR        loopback address to listen on (default 127.0.0.1; any
                        127.x.x.x or ::1)
  --no-tcp              no TCP command link
  --pty                 serve a pseudo-terminal for the serial link; its slave
                        path is printed
  --usb-root DIR        serve a fake USB printer node: DIR/dev/usb/lp0, a link to a
                        pseudo-terminal, described by a fake sysfs tree under
                        DIR/sys/class/usbmisc/lp0; the node path is printed

Recording and time:
  --record FILE         write every read of received bytes to FILE as it
                        arrives, one "W" line per read in the expected-stream
                        notation, with time stamps, answers and events as
                        comments
  --stop-after SECONDS  stop after this many seconds (default 600)

Answers:
  --rule TEXT           an answer rule (notation below); may be given several
                        times; tried before the rules of --rules and the
                        standard rules
  --rules FILE          answer rules, one per line
  --no-standard-rules   leave out the standard rules (query answers, flash
                        erase, paper sensor status, MICR read)
  --query CODE=TEXT     text of the answer to printer query 1D 49 40 CODE (CODE
                        in hex), padded or cut to the answer's fixed length,
                        e.g. --query A3=3.05A
  --erase-delay MS      pause before the flash erase acknowledgement
                        (default 500)
  --micr-line TEXT      the MICR line of the MICR read answer: status 00, TEXT,
                        then CR (default ")021000021) 1234567890( 0101")
  --late MS             every answer of the rules comes this much later

Check scan:
  --no-scan             do not answer the start scan command
  --scan-status HEX     status byte of the scan status reply (default 00)
  --scan-delay MS       pause before the scan status reply (default 0)
  --image FILE          the TIFF file a scan sends (default: none)
  --image-status HEX    byte 3 of the image packet header (default 00)
  --image-host ADDR     loopback address of the program's image server
                        (default 127.0.0.1)
  --image-port N        its port (default 9000)
  --image-source ADDR   loopback address to connect from (default: any)
  --push-image          connect to the image server at once and send the image

  --help                show this text

The printer answers the start scan command 1D B8 01 s d with a status reply:
5 bytes (status in byte 3) after image channel select 1D B1 01 00, 14 bytes
with the image length in bytes 10-13 after 1D B1 00 00. On channel 01 it then
connects to the image server and sends a 14-byte header and the image, and
closes; on channel 00 the image follows on the command link. A check from the
slip table (s = 01) is sent at once, any other after 1D BA 02.

Rule notation, one rule per line:
  on <trigger> <answer> [| <answer> ...] [then silent]
  answer:  silent [<link step>]
        |  [after <n>ms] send <bytes> [; [after <n>ms] send <bytes> ...]
           [cut <n>] [<link step>]
  link step:  then [after <n>ms] close | reset | hang up
A rule answers each received command that begins with <trigger>; several
answers are given in turn, the last one repeats unless "then silent" ends the
rule. "cut n" sends only the first n bytes; "then close" closes the TCP
connection after the answer, "then reset" resets it, "then hang up" goes away
from the link (a TCP connection closes, the serial line hangs up, the USB node
is pulled out); "after n ms" there waits that long after the answer (after the
command when silent), as a printer that restarts does. Bytes are written as
two-digit hex (1B), "quoted text", control names (ESC GS LF CR NUL ...) or
single characters (@); '#' starts a comment. Examples:
  on 1D 49 40 A3 send A3 "3.05A"
  on 1B 77 01 after 50ms send 00; after 20ms send "123" CR
  on 1B 76 send 00 | send 40 | send 00 then silent
  on 1D 40 31 silent
  on 1B 40 silent then close
  on 1B 6D silent then hang up
  on 1D FF silent then after 300ms reset

Printed on start, one line each: "tcp ADDR PORT", "serial PATH", "usb PATH".
)";

// What parse() gathers: the printer's options, plus the settings that only feed the standard rules
// (identity, erase delay, MICR line), the extra rules, and whether to push an image at start.
struct CommandLine
{
    PrinterOptions options;
    PrinterIdentity identity;
    Milliseconds eraseDelay{500};
    Milliseconds late{0};
    std::string micrLine = ")021000021) 1234567890( 0101";
    bool standardRules = true;
    // Rules from --rule and --rules, in the order given; they precede the standard rules in
    // options.rules, so they are tried first.
    std::vector<Rule> extraRules;
    bool pushImage = false;
};

// Marks a wrong command line; main() reports it, like any other exception from parse(), and exits
// with 2.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Parses the whole text as an integer in `base` and checks low <= value <= high, or else throws a
// UsageError that names the option and its range. No 0x prefix is taken: "ff" in base 16 gives
// 255, but "0xff" stops at the x and fails.
long number(const std::string &text, const std::string &option, long low, long high, int base = 10)
{
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // The end check rejects trailing text, so "12ms" for --erase-delay is an error and not 12.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        throw UsageError(option + " needs a number from " + std::to_string(low) + " to " +
                         std::to_string(high) + (base == 16 ? " in hex" : "") + ", not '" + text + "'");
    return value;
}

// Reads the file whole and in binary, so a TIFF image keeps every byte; a file that cannot be
// opened is a usage error.
std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw UsageError("cannot read " + path);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Applies the options from left to right, so a later value replaces an earlier one. It then checks
// the image addresses and builds the final rule list, so the standard rules see the final
// identity, erase delay and MICR line whatever the order of the options.
CommandLine parse(int argc, char **argv)
{
    CommandLine line;
    line.options.tcpPort = 9001;
    line.options.stopAfter = Milliseconds(600'000);
    std::vector<std::string> arguments(argv + 1, argv + argc);
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &option = arguments[i];
        // Takes the argument after the option and moves i past it, so the loop does not read it as
        // an option; an option that comes last throws instead.
        auto value = [&]() -> const std::string & {
            if (i + 1 >= arguments.size())
                throw UsageError(option + " needs a value");
            return arguments[++i];
        };
        if (option == "--help") {
            std::cout << usage;
            // Ends the program from inside parse(), before any printer is built.
            std::exit(0);
        } else if (option == "--port") {
            line.options.tcpPort = static_cast<std::uint16_t>(number(value(), option, 0, 65535));
        } else if (option == "--address") {
            line.options.tcpAddress = value();
        } else if (option == "--no-tcp") {
            line.options.tcp = false;
        } else if (option == "--pty") {
            line.options.pseudoTerminal = true;
        } else if (option == "--usb-root") {
            line.options.usbRoot = value();
        } else if (option == "--record") {
            line.options.recordFile = value();
        } else if (option == "--stop-after") {
            // Seconds from 1 to a week, held as milliseconds: --stop-after 90 gives 90 000 ms.
            line.options.stopAfter = Milliseconds(1000 * number(value(), option, 1, 7 * 24 * 3600));
        } else if (option == "--rule") {
            // The text goes through the same parser as the content of a --rules file, which
            // returns a list of rules.
            for (Rule &rule : parseRules(value()))
                line.extraRules.push_back(std::move(rule));
        } else if (option == "--rules") {
            for (Rule &rule : parseRules(readFile(value())))
                line.extraRules.push_back(std::move(rule));
        } else if (option == "--no-standard-rules") {
            line.standardRules = false;
        } else if (option == "--query") {
            const std::string &text = value();
            const std::size_t equals = text.find('=');
            if (equals == std::string::npos)
                throw UsageError("--query needs CODE=TEXT");
            // The part before the first '=' is the code in hex, and the rest is the text, which
            // may itself hold '=': A3=3.05A gives code 0xA3 and text 3.05A.
            const auto code = static_cast<std::uint8_t>(number(text.substr(0, equals), option, 0, 255, 16));
            // A code that the identity has no query answer for is refused.
            if (!setQueryText(line.identity, code, text.substr(equals + 1)))
                throw UsageError("the printer has no query " + text.substr(0, equals));
        } else if (option == "--erase-delay") {
            line.eraseDelay = Milliseconds(number(value(), option, 0, 3'600'000));
        } else if (option == "--late") {
            line.late = Milliseconds(number(value(), option, 0, 3'600'000));
        } else if (option == "--micr-line") {
            line.micrLine = value();
        } else if (option == "--no-scan") {
            line.options.scan.enabled = false;
        } else if (option == "--scan-status") {
            line.options.scan.status = static_cast<std::uint8_t>(number(value(), option, 0, 255, 16));
        } else if (option == "--scan-delay") {
            line.options.scan.replyDelay = Milliseconds(number(value(), option, 0, 3'600'000));
        } else if (option == "--image") {
            // The image is read while parsing, so a missing file stops the run before the printer
            // starts.
            line.options.scan.image = readFile(value());
        } else if (option == "--image-status") {
            line.options.scan.imageStatus = static_cast<std::uint8_t>(number(value(), option, 0, 255, 16));
        } else if (option == "--image-host") {
            line.options.scan.imageHost = value();
        } else if (option == "--image-port") {
            line.options.scan.imagePort = static_cast<std::uint16_t>(number(value(), option, 1, 65535));
        } else if (option == "--image-source") {
            line.options.scan.sourceAddress = value();
        } else if (option == "--push-image") {
            line.pushImage = true;
        } else {
            throw UsageError("unknown option " + option + " (see --help)");
        }
    }
    // The check runs after all options are read, so the order of --image-host and --image-source
    // does not matter; an empty source means connecting from any address and is skipped.
    for (const std::string &address : {line.options.scan.imageHost, line.options.scan.sourceAddress})
        if (!address.empty() && !isLoopbackAddress(address))
            throw UsageError("'" + address +
                             "' is not a loopback address; the printer talks to loopback only");
    line.options.rules = line.extraRules;
    if (line.standardRules)
        for (Rule &rule : standardRules(line.identity, line.eraseDelay, line.micrLine))
            line.options.rules.push_back(std::move(rule));
    // The --late delay wraps the whole list, extra and standard rules alike.
    line.options.rules = answeredLate(std::move(line.options.rules), line.late);
    return line;
}

} // namespace

// Exits with 2 on a bad command line and 1 when the printer cannot start. Otherwise it exits with
// 0 after an end signal or the stop time, even when an image push failed.
int main(int argc, char **argv)
{
    CommandLine line;
    try {
        line = parse(argc, argv);
    } catch (const std::exception &error) {
        std::cerr << "zel-virtual-printer: " << error.what() << '\n';
        return 2;
    }

    // The signals that end a run are taken by sigtimedwait below, in no thread
    // else: block them before the printer's thread starts.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

    VirtualPrinter printer(line.options);
    try {
        printer.start();
    } catch (const std::exception &error) {
        std::cerr << "zel-virtual-printer: " << error.what() << '\n';
        return 1;
    }
    // One line per served link, as the usage text promises; the port printed is the real one when
    // 0 asked for a free port.
    if (line.options.tcp)
        std::cout << "tcp " << line.options.tcpAddress << ' ' << printer.tcpPort() << '\n';
    if (line.options.pseudoTerminal)
        std::cout << "serial " << printer.pseudoTerminalPath() << '\n';
    if (!line.options.usbRoot.empty())
        std::cout << "usb " << printer.usbNodePath().string() << '\n';
    // Standard output is fully buffered on a pipe; flushing lets a parent that reads these lines
    // to find the links see them while the printer runs.
    std::cout.flush();
    if (line.pushImage)
        printer.pushImage(line.options.scan);

    // parse() always sets stopAfter in whole seconds, so the cast loses nothing.
    const auto stopAfter = std::chrono::duration_cast<std::chrono::seconds>(line.options.stopAfter);
    // The wait lasts 200 ms past the stop time: --stop-after 600 waits at most 600.2 s for a
    // signal.
    timespec limit{static_cast<time_t>(stopAfter.count()), 200'000'000};
    // A return of -1 with EINTR means another signal cut the wait short, and the wait starts
    // again; a timeout or a received end signal leaves the loop.
    while (sigtimedwait(&endSignals, nullptr, &limit) < 0 && errno == EINTR) {
    }
    printer.stop();
    // An image push failure is only recorded as an event, so it is reported here, after the
    // printer has stopped, and does not change the exit code.
    for (const PrinterEvent &event : printer.recording().events)
        if (event.kind == PrinterEvent::Kind::ImageFailed)
            std::cerr << "zel-virtual-printer: image push failed: " << event.detail << '\n';
    return 0;
}
