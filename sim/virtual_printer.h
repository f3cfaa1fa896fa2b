// The virtual printer: plays the printer for the tests and the demo over TCP on
// loopback, a pseudo-terminal (the serial link) and a fake USB printer node.
//
// Threading: start() runs the printer on a thread of its own (a poll loop,
// no Qt event loop), so a test may drive it from any thread, with or without
// a Qt event loop, and block meanwhile. Every public member is thread-safe;
// recording() and received() return copies. waitUntil() lets the calling
// thread's Qt events run while it waits when that thread has a Qt event
// dispatcher, so a QTcpSocket of the test keeps working; otherwise it blocks
// on a condition variable. The printer stops by itself after
// PrinterOptions::stopAfter and talks to loopback addresses only.
#pragma once

#include "printer_error.h"
#include "recording.h"
#include "rules.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zel::sim {

struct PrinterOptions
{
    bool tcp = true;
    std::string tcpAddress = "127.0.0.1"; // a loopback address: 127.x.x.x or ::1
    std::uint16_t tcpPort = 0;            // 0: a free port, see VirtualPrinter::tcpPort()
    bool pseudoTerminal = false;
    std::filesystem::path usbRoot; // not empty: serve a fake USB printer node under this root
    Milliseconds stopAfter{120000};
    std::vector<Rule> rules = standardRules();
    ScanScript scan;
    std::filesystem::path recordFile; // not empty: also write the recording there as it happens
};

class VirtualPrinter
{
public:
    explicit VirtualPrinter(PrinterOptions options = {});
    ~VirtualPrinter(); // stops
    VirtualPrinter(const VirtualPrinter &) = delete;
    VirtualPrinter &operator=(const VirtualPrinter &) = delete;

    // Opens the links and starts the printer's thread. Throws PrinterError
    // (a port in use, an address that is not loopback, no pseudo-terminal).
    void start();
    // Closes every link and joins the thread; safe to call twice.
    void stop();
    bool running() const;
    bool stoppedByItself() const;

    std::uint16_t tcpPort() const;
    std::string pseudoTerminalPath() const;
    std::filesystem::path usbNodePath() const;

    // The rules are tried in order, the first match answers. addRule puts a
    // rule before all others.
    void setRules(std::vector<Rule> rules);
    void addRule(Rule rule);
    void setScan(ScanScript scan);

    // Refusing closes the TCP listener, so a connect is refused; open
    // connections stay. Ending refusal listens again on the same port.
    void setRefusing(bool refusing);
    void closeConnections();
    void resetConnections();
    // The fake USB node pulled out: its tree is removed and the terminal
    // closed, so a client's open node reads a hang-up. Plugging it in again
    // builds the tree anew on a new terminal (the node path stays).
    void unplugUsbNode();
    void plugUsbNode();
    // The serial line hangs up: the pseudo-terminal is closed, so a client's
    // open port reads a hang-up. Reopening serves a new pseudo-terminal (see
    // pseudoTerminalPath()), as a printer switched on again.
    void hangUpSerial();
    void reopenSerial();
    // Bytes the printer sends unasked, on every open link.
    void send(Bytes data);
    // Connects to the host's image server now and sends header and image as
    // the scan script says (imageStatus, image, imageHost/Port, sourceAddress).
    void pushImage(const ScanScript &scan);

    Recording recording() const;
    Bytes received() const;
    void clearRecording();

    // Waits until the condition holds on the recording, or the time is up;
    // returns whether it holds. The condition runs with the recording locked:
    // it must not call the printer.
    bool waitUntil(const std::function<bool(const Recording &)> &condition, Milliseconds timeout);
    bool waitForReceived(std::size_t byteCount, Milliseconds timeout);
    bool waitForEvent(PrinterEvent::Kind kind, Milliseconds timeout);

    class Engine;

private:
    std::unique_ptr<Engine> engine_;
};

// True for 127.0.0.0/8 and ::1 written as numbers; host names are not taken.
bool isLoopbackAddress(const std::string &address);

} // namespace zel::sim
