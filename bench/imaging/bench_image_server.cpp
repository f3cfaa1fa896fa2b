// Throughput of the image server for a 32 MiB image on loopback, beside a
// plain socket copy of the same bytes that, like the server, reserves room
// for the largest transfer and reads in the server's pieces, so the two
// differ only in the server's own work. Prints MiB/s for each and their
// ratio.
#include "imaging/image_server.h"

#include <QCoreApplication>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
// The image is 32 MiB (33554432 bytes); the connection sent to each receiver is a 14-byte header
// followed by these bytes.
constexpr std::size_t imageBytes = 32u << 20;
// Used both as the server's transfer limit and as the plain copy's reservation, so both receivers
// reserve room for 64 MiB.
constexpr std::uint64_t maxTransferBytes = 64ull << 20;

// Exits the process when the connection fails, so a run never times a missing transfer.
int connectTo(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        std::perror("connect");
        std::exit(1);
    }
    return fd;
}

void sendAll(int fd, const std::string &data)
{
    // send may take fewer bytes than asked, so the loop resumes from the count already sent; an
    // error or zero ends the process.
    for (std::size_t sent = 0; sent < data.size();) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, 0);
        if (n <= 0) {
            std::perror("send");
            std::exit(1);
        }
        sent += std::size_t(n);
    }
}

// The printer's side: header and image, then the close.
std::thread pushImage(std::uint16_t port, const std::string &connection)
{
    // The lambda captures `connection` by reference, so the string must outlive the thread; both
    // runs join it before returning.
    return std::thread([port, &connection] {
        const int fd = connectTo(port);
        sendAll(fd, connection);
        ::close(fd);
    });
}

double mibPerSecond(Clock::duration elapsed)
{
    // Only image bytes count, not the 14-byte header: 32 MiB in 0.1 s gives 320 MiB/s.
    return double(imageBytes) / (1 << 20) / std::chrono::duration<double>(elapsed).count();
}

double imageServerRun(const std::string &connection)
{
    zel::imaging::StatusLines lines;
    zel::imaging::ImageServer server(lines, {0, maxTransferBytes, zel::Milliseconds{30000}});
    // Any nonzero answer means the server did not start, and the benchmark stops.
    if (server.StartImageServer("127.0.0.1"))
        std::exit(1);
    const auto start = Clock::now();
    std::thread printer = pushImage(server.port(), connection);
    // The server only progresses while this thread runs Qt events, so the loop blocks on events
    // until the transfer has ended.
    while (!server.transferEnded())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const auto elapsed = Clock::now() - start;
    printer.join();
    // The server keeps only the image, without the header, so anything other than exactly 32 MiB
    // is a failure.
    if (server.ImageBuffer().size() != imageBytes) {
        std::fprintf(stderr, "image server kept %zu bytes\n", server.ImageBuffer().size());
        std::exit(1);
    }
    return mibPerSecond(elapsed);
}

double plainCopyRun(const std::string &connection)
{
    // With the port left at zero, bind picks a free port, and getsockname reads it back for the
    // sender.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length);
    const auto start = Clock::now();
    std::thread printer = pushImage(ntohs(address.sin_port), connection);
    const int fd = ::accept(listener, nullptr, nullptr);
    std::string received;
    received.reserve(maxTransferBytes);
    // Reads arrive in the server's piece size, so the two runs receive in the same sized reads.
    char buffer[zel::imaging::ImageServer::readPiece];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
        received.append(buffer, std::size_t(n));
    const auto elapsed = Clock::now() - start;
    printer.join();
    ::close(fd);
    ::close(listener);
    // This copy keeps the header too, so its length is compared with the whole connection.
    if (received.size() != connection.size())
        std::exit(1);
    return mibPerSecond(elapsed);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::string connection(14, '\0');
    connection.reserve(14 + imageBytes);
    for (std::size_t i = 0; i < imageBytes; ++i)
        connection.push_back(char(i * 31 + (i >> 12)));
    constexpr int runs = 5;
    double best[2] = {0, 0};
    // Each round runs the server first and then the plain copy, and keeps the fastest rate of
    // each.
    for (int run = 0; run < runs; ++run) {
        best[0] = std::max(best[0], imageServerRun(connection));
        best[1] = std::max(best[1], plainCopyRun(connection));
    }
    std::printf("32 MiB image over loopback, best of %d runs\n", runs);
    std::printf("  image server:       %8.1f MiB/s\n", best[0]);
    std::printf("  plain socket copy:  %8.1f MiB/s\n", best[1]);
    // A ratio below 1 means the server is slower than the plain copy.
    std::printf("  server / plain:     %8.2f\n", best[0] / best[1]);
    return 0;
}
