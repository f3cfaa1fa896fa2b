// Sockets on loopback addresses only: the virtual printer's TCP listener and
// the closes it makes, an orderly one or a reset.
#pragma once

#include <cstdint>
#include <string>
#include <sys/socket.h>

namespace zel::sim {

struct SocketAddress
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = AF_UNSPEC;
};

// Fills `out` for a numeric loopback address (127.0.0.0/8, ::1) and the port;
// false for any other address, host names included.
bool loopbackSocketAddress(const std::string &address, std::uint16_t port, SocketAddress &out);

// Ends the connection: a reset, without an orderly close. Sets fd to -1.
void resetSocket(int &fd);
// Ends the connection in order: no more writes, then closed. Sets fd to -1.
void closeSocketInOrder(int &fd);

class TcpListener
{
public:
    TcpListener() = default;
    ~TcpListener() { close(); }
    TcpListener(const TcpListener &) = delete;
    TcpListener &operator=(const TcpListener &) = delete;

    // Listens on a loopback address; port 0 takes a free port. Returns the
    // port listened on. Throws PrinterError.
    std::uint16_t open(const std::string &address, std::uint16_t port);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }

    // A connection the system completed, non-blocking and without delay on
    // small writes; -1 when none waits.
    int accept();

private:
    int fd_ = -1;
};

} // namespace zel::sim
