// The image server: listens for the printer's image connection, accepts it
// only from the printer's configured address, gathers the 14-byte packet
// header and the image after it until the printer closes, and cuts a
// transfer that grows past its cap. One connection per scan. The connection
// is read on its own descriptor, so that a reset is told apart from the
// printer's orderly close.
#pragma once

#include "imaging/scan_protocol.h"
#include "imaging/status_list.h"
#include "link/bytes.h"
#include "link/clock.h"

#include <QHostAddress>
#include <QObject>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class QSocketNotifier;

namespace zel::imaging {

struct ImageServerLimits
{
    std::uint16_t port = imageServerPort; // 0: a free port, for tests
    std::uint64_t maxBytes = 64ull << 20;
    // A transfer with no connection or no byte for this long is given up.
    Milliseconds idle{30000};
};

class ImageServer : public QObject
{
    Q_OBJECT

public:
    enum class State { Closed, Listening, Receiving, Done, Failed };
    // The most bytes one read of the connection takes.
    static constexpr std::size_t readPiece = 64 << 10;

    ImageServer(StatusList &status, ImageServerLimits limits, QObject *parent = nullptr);
    ~ImageServer() override;

    // Closes, then listens for the printer at `printerAddress` (numeric),
    // empties the image buffer and forgets the refused peers of the last scan.
    // Lists the start line; the failure when the port cannot be taken.
    std::optional<RunTimeError> StartImageServer(const std::string &printerAddress);
    // Closes the listener and the image connection; the image kept so far stays.
    void close();

    State state() const { return state_; }
    bool transferEnded() const { return state_ == State::Done || state_ == State::Failed; }
    // The image bytes after the packet header.
    const Bytes &ImageBuffer() const { return imageBuffer_; }
    // Hands the image bytes over, leaving the buffer empty.
    Bytes takeImage() { return std::exchange(imageBuffer_, Bytes()); }
    // The printer's image connection was accepted since the last listen.
    bool acceptedConnection() const { return accepted_; }
    // Grows with every accepted connection and every byte, so a waiter can
    // tell that the transfer is alive.
    std::uint64_t activity() const { return activity_; }
    // The port listened on last (the configured one before the first listen).
    std::uint16_t port() const;
    const ImageServerLimits &limits() const { return limits_; }

private:
    class Listener;

    void onIncoming(int descriptor);
    void onReadable();
    void take(std::string_view data);
    void onClosedByPrinter();
    void onSocketError(int error);
    void refuse(const QHostAddress &peer);
    // Adds one to count and shows it on one line of the list.
    void countOnOneLine(std::uint64_t &count, const std::function<std::string(std::uint64_t)> &line);
    void fail(const std::string &line);
    void dropConnection();

    StatusList &status_;
    ImageServerLimits limits_;
    std::unique_ptr<Listener> listener_;
    int connection_ = -1;
    std::unique_ptr<QSocketNotifier> readable_;
    QHostAddress printer_;
    ImagePacketHeader header_;
    Bytes imageBuffer_;
    State state_ = State::Closed;
    std::uint64_t activity_ = 0;
    bool accepted_ = false;
    std::uint16_t listenedPort_ = 0;
    // Refused connections of this scan by address, and beyond the addresses
    // listed, so a flood of them adds a bounded number of lines.
    std::map<std::string, std::uint64_t> refused_;
    std::uint64_t refusedElsewhere_ = 0;
};

} // namespace zel::imaging
