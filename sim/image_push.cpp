/*
 * Pushes a check image to the host's image server over a non-blocking loopback TCP connection that
 * the caller's poll loop drives. start() checks the addresses, begins the connect and builds the
 * whole packet at once. The caller then polls descriptor() for pollEvents() and passes each result
 * to service(), which settles the connect, sends what the socket takes and ends the connection as
 * scripted. Every outcome is recorded as an event, and descriptor() turning -1 marks the push as
 * over.
 */
#include "image_push.h"

#include "loopback_socket.h"
#include "printer_error.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace zel::sim {

std::unique_ptr<ImagePush> ImagePush::start(const ScanScript &scan, Recorder &recorder)
{
    auto failed = [&recorder](const std::string &why) {
        recorder.event(PrinterEvent::Kind::ImageFailed, 0, why);
        return nullptr;
    };
    SocketAddress host;
    if (!loopbackSocketAddress(scan.imageHost, scan.imagePort, host))
        return failed("'" + scan.imageHost + "' is not a loopback address");
    SocketAddress source;
    if (!scan.sourceAddress.empty() &&
        (!loopbackSocketAddress(scan.sourceAddress, 0, source) || source.family != host.family))
        return failed("'" + scan.sourceAddress + "' is not a loopback address of the image server's family");
    const int fd = socket(host.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return failed("socket: " + errorText(errno));
    if (!scan.sourceAddress.empty() &&
        bind(fd, reinterpret_cast<sockaddr *>(&source.storage), source.length) != 0) {
        const std::string why = "bind " + scan.sourceAddress + ": " + errorText(errno);
        close(fd);
        return failed(why);
    }
    // EINPROGRESS is the normal answer of a non-blocking connect; its outcome is read from
    // SO_ERROR in the first service() call.
    if (connect(fd, reinterpret_cast<sockaddr *>(&host.storage), host.length) != 0 && errno != EINPROGRESS) {
        const std::string why = "connect: " + errorText(errno);
        close(fd);
        return failed(why);
    }
    std::unique_ptr<ImagePush> push(new ImagePush(fd, recorder));
    // The packet is the zeroed 14-byte header with the status in byte 3, then the image, cut to
    // resetImageAfter bytes when that is set.
    push->data_ = Bytes(imageHeaderLength, '\0');
    push->data_[3] = static_cast<char>(scan.imageStatus);
    push->data_ += scan.image.substr(0, scan.resetImageAfter.value_or(Bytes::npos));
    push->chunkSize_ = scan.chunkSize;
    push->closeWhenDone_ = scan.closeImageConnection;
    push->resetWhenDone_ = scan.resetImageAfter.has_value();
    return push;
}

ImagePush::~ImagePush()
{
    if (fd_ >= 0)
        close(fd_);
}

short ImagePush::pollEvents() const
{
    return done_ ? POLLIN : POLLOUT;
}

void ImagePush::fail(const std::string &why)
{
    recorder_.event(PrinterEvent::Kind::ImageFailed, 0, why);
    close(fd_);
    fd_ = -1;
}

void ImagePush::service(short revents)
{
    if (done_) {
        // A connection held open: only the server's close matters.
        char sink[256];
        if (read(fd_, sink, sizeof sink) <= 0) {
            close(fd_);
            fd_ = -1;
        }
        return;
    }
    if (!connected_) {
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length);
        // A connect can fail with SO_ERROR still 0 but POLLERR or POLLHUP set; the text of
        // ECONNREFUSED is reported then.
        if (error != 0 || (revents & (POLLERR | POLLHUP)))
            return fail("connect: " + errorText(error ? error : ECONNREFUSED));
        connected_ = true;
        recorder_.event(PrinterEvent::Kind::ImageConnected, 0);
    }
    while (written_ < data_.size()) {
        std::size_t size = data_.size() - written_;
        // The chunk size caps a send only once written_ has reached the header's end; zero means
        // no cap.
        if (chunkSize_ && written_ >= imageHeaderLength)
            size = std::min(size, chunkSize_);
        const ssize_t written = ::send(fd_, data_.data() + written_, size, MSG_NOSIGNAL);
        if (written < 0) {
            // The socket is full: written_ keeps the place, and the next POLLOUT resumes the loop.
            if (errno == EAGAIN || errno == EINTR)
                return;
            return fail("send: " + errorText(errno));
        }
        written_ += static_cast<std::size_t>(written);
    }
    done_ = true;
    recorder_.event(PrinterEvent::Kind::ImageSent, 0,
                    std::to_string(data_.size() - imageHeaderLength) + " image bytes");
    // A reset wins over an orderly close; with neither, fd_ stays open and pollEvents() turns to
    // POLLIN to watch for the server's close.
    if (resetWhenDone_) {
        resetSocket(fd_);
        recorder_.event(PrinterEvent::Kind::ResetByPrinter, 0, "image connection");
    } else if (closeWhenDone_) {
        closeSocketInOrder(fd_);
    }
}

} // namespace zel::sim
