#include "image_server.h"

#include <QTcpSocket>

namespace zel::imaging {

ImageServer::ImageServer(StatusList &status, ImageServerLimits limits, QObject *parent)
    : QObject(parent), status_(status), limits_(limits)
{
    connect(&server_, &QTcpServer::newConnection, this, &ImageServer::onNewConnection);
}

ImageServer::~ImageServer()
{
    close();
}

std::uint16_t ImageServer::port() const
{
    return listenedPort_ != 0 ? listenedPort_ : limits_.port;
}

bool ImageServer::StartImageServer(const std::string &printerAddress)
{
    close();
    header_ = ImagePacketHeader();
    imageBuffer_.clear();
    printer_ = QHostAddress(QString::fromStdString(printerAddress));
    if (!server_.listen(QHostAddress::Any, limits_.port)) {
        status_.add(server_.errorString().toStdString());
        status_.add(scanText::shuttingDown);
        state_ = State::Failed;
        return false;
    }
    state_ = State::Listening;
    listenedPort_ = server_.serverPort();
    status_.add("Server started, listening on " + std::to_string(listenedPort_));
    return true;
}

void ImageServer::close()
{
    server_.close();
    dropSocket();
    if (!transferEnded())
        state_ = State::Closed;
}

void ImageServer::dropSocket()
{
    if (!socket_)
        return;
    QTcpSocket *socket = socket_;
    socket_ = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void ImageServer::onNewConnection()
{
    while (QTcpSocket *peer = server_.nextPendingConnection()) {
        const QHostAddress address = peer->peerAddress();
        const bool fromPrinter =
            !printer_.isNull() && address.isEqual(printer_, QHostAddress::ConvertV4MappedToIPv4);
        if (!fromPrinter || state_ != State::Listening) {
            // Anyone else gets nothing; the server keeps waiting for the printer.
            QHostAddress shown = address;
            bool isV4 = false;
            const quint32 v4 = address.toIPv4Address(&isV4);
            if (isV4)
                shown = QHostAddress(v4);
            status_.add(scanText::refusedPeer(shown.toString().toStdString()));
            peer->abort();
            peer->deleteLater();
            continue;
        }
        // One image connection at a time: no further listening.
        server_.close();
        socket_ = peer;
        state_ = State::Receiving;
        ++activity_;
        connect(peer, &QTcpSocket::readyRead, this, &ImageServer::onReadyRead);
        connect(peer, &QTcpSocket::disconnected, this, &ImageServer::onDisconnected);
        connect(peer, &QTcpSocket::errorOccurred, this, &ImageServer::onError);
        onReadyRead();
        if (socket_ && socket_->state() == QAbstractSocket::UnconnectedState)
            onDisconnected();
    }
}

void ImageServer::onReadyRead()
{
    if (!socket_ || state_ != State::Receiving)
        return;
    while (socket_->bytesAvailable() > 0) {
        const QByteArray arrived = socket_->read(std::min<qint64>(socket_->bytesAvailable(), 1 << 20));
        activity_ += std::uint64_t(arrived.size());
        std::string_view data(arrived.constData(), std::size_t(arrived.size()));
        const bool hadStatus = header_.imageStatus().has_value();
        data = header_.take(data);
        if (!hadStatus && header_.imageStatus())
            status_.add(scanText::imageStatus(*header_.imageStatus()));
        if (imageBuffer_.size() + data.size() > limits_.maxBytes) {
            fail(scanText::transferTooLarge(limits_.maxBytes));
            return;
        }
        imageBuffer_.append(data);
    }
}

void ImageServer::onDisconnected()
{
    if (!socket_ || state_ != State::Receiving)
        return;
    // Bytes that came with the close are still buffered.
    onReadyRead();
    if (state_ != State::Receiving)
        return;
    dropSocket();
    state_ = State::Done;
    status_.add(scanText::ethernetComplete);
}

void ImageServer::onError()
{
    if (!socket_ || state_ != State::Receiving)
        return;
    // The printer's close is the normal end of a transfer.
    if (socket_->error() == QAbstractSocket::RemoteHostClosedError)
        return;
    const std::string description = socket_->errorString().toStdString();
    status_.add(description);
    fail(scanText::shuttingDown);
}

void ImageServer::fail(const std::string &line)
{
    status_.add(line);
    server_.close();
    dropSocket();
    imageBuffer_.clear();
    state_ = State::Failed;
}

} // namespace zel::imaging
