/*
 * Builds loopback socket addresses and the sockets the virtual printer uses on them: a listener,
 * the connections it accepts, and the two ways of ending a connection. Each address passes through
 * loopbackSocketAddress, so an address that is not numeric or not loopback is refused before any
 * socket exists.
 */
#include "loopback_socket.h"

#include "printer_error.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

namespace zel::sim {

bool loopbackSocketAddress(const std::string &address, std::uint16_t port, SocketAddress &out)
{
    sockaddr_in v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4.sin_addr) == 1) {
        if ((ntohl(v4.sin_addr.s_addr) >> 24) != 127)
            return false;
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        std::memcpy(&out.storage, &v4, sizeof v4);
        out.length = sizeof v4;
        out.family = AF_INET;
        return true;
    }
    sockaddr_in6 v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr) == 1) {
        if (!IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr))
            return false;
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        std::memcpy(&out.storage, &v6, sizeof v6);
        out.length = sizeof v6;
        out.family = AF_INET6;
        return true;
    }
    return false;
}

void resetSocket(int &fd)
{
    // Linger on with a zero timeout makes close() drop unsent data and send a reset instead of a
    // FIN.
    const linger abort{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(fd);
    fd = -1;
}

void closeSocketInOrder(int &fd)
{
    // Shutting down writes sends a FIN after any queued data, before the descriptor is released.
    shutdown(fd, SHUT_WR);
    ::close(fd);
    fd = -1;
}

std::uint16_t TcpListener::open(const std::string &address, std::uint16_t port)
{
    SocketAddress where;
    if (!loopbackSocketAddress(address, port, where))
        throw PrinterError("'" + address + "' is not a loopback address");
    const int fd = socket(where.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw PrinterError("socket: " + errorText(errno));
    const int yes = 1;
    // Lets the port be bound again while old connections on it are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(fd, reinterpret_cast<sockaddr *>(&where.storage), where.length) != 0 || listen(fd, 8) != 0) {
        // errno is saved because close() may change it before the message is built.
        const int error = errno;
        ::close(fd);
        throw PrinterError("cannot listen on " + address + " port " + std::to_string(port) + ": " +
                           errorText(error));
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    // Reads back the bound port, which differs from `port` when 0 asked for a free one.
    getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &length);
    fd_ = fd;
    return ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in &>(bound).sin_port
                                            : reinterpret_cast<sockaddr_in6 &>(bound).sin6_port);
}

void TcpListener::close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

int TcpListener::accept()
{
    const int fd = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return -1;
    const int yes = 1;
    // Turns off Nagle's algorithm so that short answers leave at once.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    return fd;
}

} // namespace zel::sim
