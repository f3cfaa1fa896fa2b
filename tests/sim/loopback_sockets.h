// Plain blocking loopback sockets for the tests of the virtual printer, with
// waits bounded by poll so that a silent peer fails a test instead of hanging it.
#pragma once

#include "sim/byte_notation.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace zel::sim::testing {

using std::chrono::milliseconds;

inline sockaddr_in loopbackAddress(const char *address, std::uint16_t port)
{
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(port);
    inet_pton(AF_INET, address, &socketAddress.sin_addr);
    return socketAddress;
}

// Waits for the descriptor to become readable; false when the time is up.
inline bool waitReadable(int fd, milliseconds timeout)
{
    pollfd descriptor{fd, POLLIN, 0};
    return poll(&descriptor, 1, static_cast<int>(timeout.count())) > 0;
}

// Reads until `count` bytes came, the peer closed, or the time is up.
inline Bytes readBytes(int fd, std::size_t count, milliseconds timeout)
{
    Bytes data;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (data.size() < count) {
        const auto left =
            std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !waitReadable(fd, left))
            break;
        char buffer[65536];
        const ssize_t got = read(fd, buffer, std::min(sizeof buffer, count - data.size()));
        if (got <= 0)
            break;
        data.append(buffer, static_cast<std::size_t>(got));
    }
    return data;
}

// How a connection ended, seen from the client.
enum class Ending { Open, Closed, Reset };

inline Ending waitForEnding(int fd, milliseconds timeout)
{
    if (!waitReadable(fd, timeout))
        return Ending::Open;
    char byte;
    const ssize_t got = recv(fd, &byte, 1, 0);
    if (got == 0)
        return Ending::Closed;
    return got < 0 && errno == ECONNRESET ? Ending::Reset : Ending::Open;
}

class LoopbackClient
{
public:
    explicit LoopbackClient(std::uint16_t port, const char *address = "127.0.0.1")
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in target = loopbackAddress(address, port);
        connected_ = connect(fd_, reinterpret_cast<const sockaddr *>(&target), sizeof target) == 0;
        error_ = connected_ ? 0 : errno;
    }
    ~LoopbackClient() { close(fd_); }
    LoopbackClient(const LoopbackClient &) = delete;
    LoopbackClient &operator=(const LoopbackClient &) = delete;

    bool connected() const { return connected_; }
    int connectError() const { return error_; }
    int descriptor() const { return fd_; }

    void send(const Bytes &data) const
    {
        if (::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(data.size()))
            throw std::runtime_error("send failed");
    }
    Bytes receive(std::size_t count, milliseconds timeout = milliseconds(5000)) const
    {
        return readBytes(fd_, count, timeout);
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    int error_ = 0;
};

// A one-connection server on 127.0.0.1 that stands for the program's image server.
class LoopbackServer
{
public:
    LoopbackServer()
    {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in any = loopbackAddress("127.0.0.1", 0);
        bind(fd_, reinterpret_cast<const sockaddr *>(&any), sizeof any);
        listen(fd_, 4);
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        getsockname(fd_, reinterpret_cast<sockaddr *>(&bound), &length);
        port_ = ntohs(bound.sin_port);
    }
    ~LoopbackServer()
    {
        if (connection_ >= 0)
            close(connection_);
        close(fd_);
    }
    LoopbackServer(const LoopbackServer &) = delete;
    LoopbackServer &operator=(const LoopbackServer &) = delete;

    std::uint16_t port() const { return port_; }

    // Accepts one connection; returns the peer's address, empty on time-out.
    std::string accept(milliseconds timeout)
    {
        if (!waitReadable(fd_, timeout))
            return {};
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        connection_ = ::accept4(fd_, reinterpret_cast<sockaddr *>(&peer), &length, SOCK_CLOEXEC);
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
        return text;
    }

    // Everything the peer sends until it closes; `closed` tells whether it did.
    Bytes readUntilClose(milliseconds timeout, bool &closed)
    {
        Bytes data;
        closed = false;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            const auto left =
                std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !waitReadable(connection_, left))
                return data;
            char buffer[65536];
            const ssize_t got = read(connection_, buffer, sizeof buffer);
            if (got <= 0) {
                closed = got == 0;
                return data;
            }
            data.append(buffer, static_cast<std::size_t>(got));
        }
    }

private:
    int fd_ = -1;
    int connection_ = -1;
    std::uint16_t port_ = 0;
};

} // namespace zel::sim::testing
