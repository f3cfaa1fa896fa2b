// The virtual printer's links as it sees them: an endpoint per TCP
// connection, the serial line (a pseudo-terminal) and the fake USB printer
// node, each read for commands and written with answers.
#pragma once

#include "command_grammar.h"
#include "fake_usb_node.h"
#include "pseudo_terminal.h"
#include "recording.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace zel::sim {

struct Endpoint;

// A step of the answers still to go out on an endpoint, after its pause
// counted from the step before.
struct Step
{
    Milliseconds delay{0};
    std::function<void(Endpoint &)> run;
};

struct Endpoint
{
    int id = 0; // TCP connection number, 0 for the other links
    LinkKind link = LinkKind::Tcp;
    int fd = -1; // -1 once closed; a pseudo-terminal's belongs to the terminal
    CommandScanner scanner{CommandScanner::Mode::Lenient};
    Bytes out;
    bool closeWhenFlushed = false;
    std::deque<Step> steps;
    bool stepArmed = false;
};

// What one read of an endpoint gave: bytes, nothing yet, or a TCP client that
// went away (why: the system's text, if any). A serial line or USB node
// whose client closed its side stays.
struct EndpointRead
{
    Bytes data;
    bool clientGone = false;
    std::string why;
};

EndpointRead readFrom(const Endpoint &endpoint);

// Writes as much of endpoint.out as the link takes now. Returns false when
// the client went away: what it did not take is dropped, as on a real link.
bool writeOut(Endpoint &endpoint, std::string &why);

// The fake USB printer node with the pseudo-terminal that plays it. Removing
// it hangs up a client's open node, as a printer pulled out.
class UsbNodeLink
{
public:
    // Throws std::system_error or std::filesystem::filesystem_error.
    explicit UsbNodeLink(const std::filesystem::path &root);

    int descriptor() const { return terminal_.masterDescriptor(); }
    std::filesystem::path nodePath() const { return node_.nodePath(); }

private:
    PseudoTerminal terminal_;
    FakeUsbNode node_; // removed before its terminal closes
};

} // namespace zel::sim
