// The TCP client transport: one connection to the printer's command port,
// over QTcpSocket, with its own connection timer.
#pragma once

#include "event_pump.h"
#include "one_shot_timer.h"
#include "prompter.h"
#include "transport.h"

#include <QTcpSocket>
#include <functional>

namespace zel {

// The socket state numbers the failure box shows.
namespace SocketState {
inline constexpr std::int32_t Closed = 0;
inline constexpr std::int32_t Open = 1;
inline constexpr std::int32_t Listening = 2;
inline constexpr std::int32_t ConnectionPending = 3;
inline constexpr std::int32_t ResolvingHost = 4;
inline constexpr std::int32_t HostResolved = 5;
inline constexpr std::int32_t Connecting = 6;
inline constexpr std::int32_t Connected = 7;
inline constexpr std::int32_t Closing = 8;
inline constexpr std::int32_t Error = 9;
} // namespace SocketState

// The state number of a socket state; an attempt that ended in an error
// reads as Error rather than Closed.
std::int32_t socketStateNumber(QAbstractSocket::SocketState state, bool attemptFailed);

// The error number of a socket error, in the numbering the "Comm. Error"
// box shows (10054 for a connection the printer closed or reset).
std::int32_t socketErrorNumber(QAbstractSocket::SocketError error);

// The box for a socket error after the connection stood.
Message socketErrorMessage(std::int32_t errorNumber, const std::string &description);

class TcpClient final : public Transport
{
public:
    static constexpr std::int32_t ConnectionResetNumber = 10054;

    TcpClient(const Clock &clock, EventPump &pump, Prompter &prompter);
    ~TcpClient() override;
    TcpClient(const TcpClient &) = delete;
    TcpClient &operator=(const TcpClient &) = delete;

    // One connection attempt to sIPAddress:lTcpPort: closes the socket,
    // connects, and waits the full 5 s, letting events run. Throws
    // TcpConnectFailed with the state reached when no connection stands. A
    // port outside 1-65535 is never dialled and fails as a refused one.
    void InitComm(const ConnectionSettings &settings) override;
    bool PortOpen() override { return State() == SocketState::Connected; }
    void CloseComm() override;
    // Throws LinkError when the connection does not stand.
    void Transmit(const Bytes &data) override;
    Bytes ReadData(std::int16_t numBytes) override;
    std::int32_t InputDataLen() override;
    void PurgeInComm() override;
    void PurgeOutComm() override {}
    bool CommIsBusy() override { return false; }
    // After a connection stood: gone once the socket left the connected
    // state (the printer closed or reset it).
    std::optional<std::string> lostConnection() override;

    std::int32_t State() const;
    // Called, from the event queue, when the printer closed or reset a
    // standing connection. The link connects again from there.
    void setResetHandler(std::function<void()> handler) { resetHandler_ = std::move(handler); }
    const OneShotTimer &Timer1() const { return timer1_; }

    // What the socket reports as an error: during a connection attempt it
    // only marks the attempt failed; a reset or close by the printer connects
    // again; any other error shows the "Comm. Error" box and the link goes on.
    void winsock1_Error(QAbstractSocket::SocketError error);

private:
    EventPump &pump_;
    Prompter &prompter_;
    QTcpSocket winsock1_;
    OneShotTimer timer1_;
    std::function<void()> resetHandler_;
    bool attempting_ = false;
    bool attemptFailed_ = false;
    bool opened_ = false; // InitComm made a connection, no CloseComm since
};

} // namespace zel
