#include "image_server.h"

#include <QSocketNotifier>
#include <QTcpServer>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace zel::imaging {
namespace {

// Refused peers listed by address in one scan; the rest share one line.
constexpr std::size_t maxListedPeers = 8;
// Bytes taken per wake-up, so a fast sender never holds the window's thread.
constexpr std::size_t readPerWakeUp = 1 << 20;

std::string errorText(int error)
{
    return std::generic_category().message(error);
}

// The address shown for a peer: IPv4 peers of a dual-stack listener without
// their ::ffff: prefix.
std::string shownAddress(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return (isV4 ? QHostAddress(v4) : address).toString().toStdString();
}

} // namespace

// Hands each accepted connection over as a bare descriptor.
class ImageServer::Listener : public QTcpServer
{
public:
    explicit Listener(ImageServer &server) : server_(server) {}

protected:
    void incomingConnection(qintptr descriptor) override { server_.onIncoming(int(descriptor)); }

private:
    ImageServer &server_;
};

ImageServer::ImageServer(StatusList &status, ImageServerLimits limits, QObject *parent)
    : QObject(parent), status_(status), limits_(limits), listener_(std::make_unique<Listener>(*this))
{}

ImageServer::~ImageServer()
{
    close();
}

std::uint16_t ImageServer::port() const
{
    return listenedPort_ != 0 ? listenedPort_ : limits_.port;
}

std::optional<RunTimeError> ImageServer::StartImageServer(const std::string &printerAddress)
{
    close();
    header_ = ImagePacketHeader();
    imageBuffer_.clear();
    refused_.clear();
    refusedElsewhere_ = 0;
    accepted_ = false;
    printer_ = QHostAddress(QString::fromStdString(printerAddress));
    if (!listener_->listen(QHostAddress::Any, limits_.port)) {
        const long number = listener_->serverError() == QAbstractSocket::AddressInUseError
                                ? errorAddressInUse
                                : errorSocketAccess;
        state_ = State::Closed;
        return RunTimeError{number, listener_->errorString().toStdString()};
    }
    state_ = State::Listening;
    listenedPort_ = listener_->serverPort();
    status_.add("Server started, listening on " + std::to_string(listenedPort_));
    return std::nullopt;
}

void ImageServer::close()
{
    listener_->close();
    dropConnection();
    if (!transferEnded())
        state_ = State::Closed;
}

void ImageServer::dropConnection()
{
    readable_.reset();
    if (connection_ >= 0)
        ::close(connection_);
    connection_ = -1;
}

void ImageServer::onIncoming(int descriptor)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(descriptor, reinterpret_cast<sockaddr *>(&peer), &length) != 0) {
        // Dropped before it could be accepted: while the printer is awaited,
        // that is the image connection failing.
        int error = errno;
        socklen_t size = sizeof error;
        int pending = 0;
        if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &pending, &size) == 0 && pending != 0)
            error = pending;
        ::close(descriptor);
        if (state_ == State::Listening)
            onSocketError(error);
        return;
    }
    const QHostAddress address(reinterpret_cast<const sockaddr *>(&peer));
    const bool fromPrinter =
        !printer_.isNull() && address.isEqual(printer_, QHostAddress::ConvertV4MappedToIPv4);
    if (!fromPrinter || state_ != State::Listening) {
        // Anyone else gets nothing; the server keeps waiting for the printer.
        ::close(descriptor);
        refuse(address);
        return;
    }
    // One image connection at a time: no further listening.
    listener_->close();
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    connection_ = descriptor;
    state_ = State::Receiving;
    accepted_ = true;
    ++activity_;
    readable_ = std::make_unique<QSocketNotifier>(qintptr(descriptor), QSocketNotifier::Read);
    connect(readable_.get(), &QSocketNotifier::activated, this, &ImageServer::onReadable);
    onReadable();
}

void ImageServer::onReadable()
{
    char buffer[readPiece];
    std::size_t taken = 0;
    while (connection_ >= 0 && state_ == State::Receiving && taken < readPerWakeUp) {
        const ssize_t count = ::recv(connection_, buffer, sizeof buffer, MSG_DONTWAIT);
        if (count > 0) {
            taken += std::size_t(count);
            take(std::string_view(buffer, std::size_t(count)));
        } else if (count == 0) {
            onClosedByPrinter();
        } else if (errno != EINTR) {
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                onSocketError(errno);
            return;
        }
    }
}

void ImageServer::take(std::string_view data)
{
    activity_ += data.size();
    const bool hadStatus = header_.imageStatus().has_value();
    data = header_.take(data);
    if (!hadStatus && header_.imageStatus())
        status_.add(scanText::imageStatus(*header_.imageStatus()));
    if (imageBuffer_.size() + data.size() > limits_.maxBytes) {
        fail(scanText::transferTooLarge(limits_.maxBytes));
        return;
    }
    // Room for the largest transfer from the first byte on: memory is taken
    // only as bytes arrive, and the buffer is never moved while it grows (a
    // move copies all that came so far while the window waits).
    if (imageBuffer_.capacity() < limits_.maxBytes)
        imageBuffer_.reserve(limits_.maxBytes);
    imageBuffer_.append(data);
}

void ImageServer::onClosedByPrinter()
{
    dropConnection();
    state_ = State::Done;
    status_.add(scanText::ethernetComplete);
}

void ImageServer::onSocketError(int error)
{
    status_.add(errorText(error));
    fail(scanText::shuttingDown);
}

void ImageServer::refuse(const QHostAddress &peer)
{
    const std::string address = shownAddress(peer);
    if (refused_.count(address) || refused_.size() < maxListedPeers)
        countOnOneLine(refused_[address], [&](std::uint64_t n) { return scanText::refusedPeer(address, n); });
    else
        countOnOneLine(refusedElsewhere_, scanText::refusedElsewhere);
}

void ImageServer::countOnOneLine(std::uint64_t &count, const std::function<std::string(std::uint64_t)> &line)
{
    ++count;
    if (count == 1)
        status_.add(line(count));
    else
        status_.replaceLine(line(count - 1), line(count));
}

void ImageServer::fail(const std::string &line)
{
    status_.add(line);
    listener_->close();
    dropConnection();
    imageBuffer_.clear();
    state_ = State::Failed;
}

} // namespace zel::imaging
