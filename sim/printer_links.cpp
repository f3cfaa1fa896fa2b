/*
 * Moves bytes between an endpoint's descriptor and the printer. readFrom makes one read per call
 * and tells a TCP client's departure apart from a plain lack of data. writeOut drains the
 * endpoint's pending answer bytes as far as the link takes them.
 */
#include "printer_links.h"

#include "printer_error.h"

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace zel::sim {
namespace {

constexpr std::size_t readChunk = 65536;

} // namespace

EndpointRead readFrom(const Endpoint &endpoint)
{
    char buffer[readChunk];
    const ssize_t got = read(endpoint.fd, buffer, sizeof buffer);
    EndpointRead result;
    if (got > 0)
        result.data.assign(buffer, static_cast<std::size_t>(got));
    else if (endpoint.link == LinkKind::Tcp && !(got < 0 && (errno == EAGAIN || errno == EINTR))) {
        result.clientGone = true;
        result.why = got < 0 ? errorText(errno) : std::string();
    }
    return result;
}

bool writeOut(Endpoint &endpoint, std::string &why)
{
    while (!endpoint.out.empty()) {
        const ssize_t written =
            endpoint.link == LinkKind::Tcp
                ? ::send(endpoint.fd, endpoint.out.data(), endpoint.out.size(), MSG_NOSIGNAL)
                : ::write(endpoint.fd, endpoint.out.data(), endpoint.out.size());
        if (written > 0) {
            endpoint.out.erase(0, static_cast<std::size_t>(written));
            continue;
        }
        // On a full link the unsent rest stays in out for the next call.
        if (written < 0 && (errno == EAGAIN || errno == EINTR))
            return true;
        why = errorText(errno);
        endpoint.out.clear();
        return false;
    }
    return true;
}

// terminal_ is declared first, so its slave path exists when node_ links to it, and node_ is
// destroyed first.
UsbNodeLink::UsbNodeLink(const std::filesystem::path &root) : node_(root, terminal_.slavePath()) {}

} // namespace zel::sim
