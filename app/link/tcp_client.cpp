/*
 * Turns QTcpSocket states and errors into the numbers the link and its boxes show, and drives one
 * printer connection with them. InitComm makes the attempt: attempting_ routes socket errors into
 * attemptFailed_, the shared Timer1 is armed for the whole wait while events run, and the state
 * reached then decides success. opened_ is set only after a successful InitComm and cleared by
 * CloseComm, and lostConnection and Transmit rely on it. Errors after the connection stood either
 * queue the reset handler or show the "Comm. Error" box.
 */
#include "tcp_client.h"

#include "link_error.h"

#include <QMetaObject>

namespace zel {
namespace {

// InitComm always waits this long, even when the connection stands sooner; afterwards Timer1 goes
// back to timerIntervalMs.
constexpr std::int32_t connectionWaitMs = 5000;
constexpr std::int32_t timerIntervalMs = 1000;
// Received bytes the socket keeps before it stops reading.
constexpr qint64 inputBufferLimit = 1 << 20;

} // namespace

// Only Unconnected depends on the flag: a refused attempt ends Unconnected with attemptFailed set
// and reads as 9, a closed socket as 0.
std::int32_t socketStateNumber(QAbstractSocket::SocketState state, bool attemptFailed)
{
    switch (state) {
    case QAbstractSocket::UnconnectedState:
        return attemptFailed ? SocketState::Error : SocketState::Closed;
    case QAbstractSocket::HostLookupState:
        return SocketState::ResolvingHost;
    case QAbstractSocket::ConnectingState:
        return SocketState::Connecting;
    case QAbstractSocket::ConnectedState:
        return SocketState::Connected;
    case QAbstractSocket::BoundState:
        return SocketState::Open;
    case QAbstractSocket::ListeningState:
        return SocketState::Listening;
    case QAbstractSocket::ClosingState:
        return SocketState::Closing;
    }
    // Reached only for a state value outside the enum.
    return SocketState::Error;
}

std::int32_t socketErrorNumber(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return 10061;
    case QAbstractSocket::RemoteHostClosedError:
        return TcpClient::ConnectionResetNumber;
    case QAbstractSocket::HostNotFoundError:
        return 11001;
    case QAbstractSocket::SocketAccessError:
        return 10013;
    case QAbstractSocket::SocketResourceError:
        return 10055;
    case QAbstractSocket::SocketTimeoutError:
        return 10060;
    case QAbstractSocket::NetworkError:
        return 10050;
    case QAbstractSocket::AddressInUseError:
        return 10048;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return 10049;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return 10045;
    default:
        // Unlisted errors are offset from Qt's enum value, so an error whose value is 5 reads as
        // 10005.
        return 10000 + static_cast<std::int32_t>(error);
    }
}

Message socketErrorMessage(std::int32_t errorNumber, const std::string &description)
{
    return {"Winsock Error\nError number =  " + std::to_string(errorNumber) +
                "\nError Description = " + description,
            "Comm. Error", MessageIcon::Critical, MessageButtons::Ok};
}

TcpClient::TcpClient(const Clock &clock, EventPump &pump, Prompter &prompter)
    : pump_(pump), prompter_(prompter), timer1_(clock, timerIntervalMs)
{
    // With this limit the socket stops reading from the network once 1 MiB waits unread, instead
    // of growing without bound.
    winsock1_.setReadBufferSize(inputBufferLimit);
    // Using the socket as context ties the connection's lifetime to the member socket.
    QObject::connect(&winsock1_, &QAbstractSocket::errorOccurred, &winsock1_,
                     [this](QAbstractSocket::SocketError error) { winsock1_Error(error); });
}

TcpClient::~TcpClient()
{
    // Drops the connection at once, discarding anything not yet sent.
    winsock1_.abort();
}

std::int32_t TcpClient::State() const
{
    return socketStateNumber(winsock1_.state(), attemptFailed_);
}

void TcpClient::InitComm(const ConnectionSettings &settings)
{
    // The abort and the flag resets keep an earlier connection or failed attempt from affecting
    // this one; attempting_ keeps errors out of the box.
    winsock1_.abort();
    opened_ = false;
    attemptFailed_ = false;
    attempting_ = true;
    // A port number that does not fit is refused, never cut down to another.
    if (settings.lTcpPort >= 1 && settings.lTcpPort <= 65535)
        winsock1_.connectToHost(QString::fromStdString(settings.sIPAddress),
                                static_cast<quint16>(settings.lTcpPort));
    else
        attemptFailed_ = true;

    timer1_.setInterval(connectionWaitMs);
    timer1_.setEnabled(true);
    waitUntilStopped(timer1_, pump_);
    // Other users of Timer1 expect the normal interval back.
    timer1_.setInterval(timerIntervalMs);
    attempting_ = false;

    // Judged after the full wait: a refused attempt throws 9, one still dialling after 5 s throws
    // 6.
    const std::int32_t state = State();
    if (state != SocketState::Connected) {
        // Aborting stops a pending attempt from connecting later unnoticed.
        winsock1_.abort();
        throw TcpConnectFailed(state);
    }
    opened_ = true;
}

void TcpClient::CloseComm()
{
    // Flush hands buffered bytes to the OS without waiting; abort then discards what remains.
    // Clearing attemptFailed_ makes State read Closed.
    winsock1_.flush();
    winsock1_.abort();
    opened_ = false;
    attemptFailed_ = false;
}

std::optional<std::string> TcpClient::lostConnection()
{
    // Any state other than Connected after a successful InitComm counts as lost, including
    // Closing.
    if (!opened_ || winsock1_.state() == QAbstractSocket::ConnectedState)
        return std::nullopt;
    return "The printer closed or reset the TCP connection.";
}

void TcpClient::Transmit(const Bytes &data)
{
    // Checked first, so a dropped connection throws ConnectionLost rather than the plain LinkError
    // below.
    if (const auto lost = lostConnection())
        throw ConnectionLost(*lost);
    if (winsock1_.state() != QAbstractSocket::ConnectedState)
        throw LinkError("The connection to the printer is closed.");
    const qint64 size = static_cast<qint64>(data.size());
    // A short count from write means not all of the data was buffered.
    if (winsock1_.write(data.data(), size) != size)
        throw LinkError("Could not send to the printer: " + winsock1_.errorString().toStdString());
    winsock1_.flush();
}

Bytes TcpClient::ReadData(std::int16_t numBytes)
{
    // Zero or negative requests return nothing without touching the socket; otherwise read returns
    // at most numBytes, fewer when fewer wait.
    if (numBytes <= 0)
        return {};
    return winsock1_.read(numBytes).toStdString();
}

std::int32_t TcpClient::InputDataLen()
{
    return static_cast<std::int32_t>(winsock1_.bytesAvailable());
}

void TcpClient::PurgeInComm()
{
    // Letting events run after each readAll lets bytes held back by the read buffer limit come in,
    // so the loop ends only when a pass finds nothing new.
    while (winsock1_.bytesAvailable() > 0) {
        winsock1_.readAll();
        pump_.letEventsRun();
    }
}

void TcpClient::winsock1_Error(QAbstractSocket::SocketError error)
{
    // Failures of an attempt show in the attempt's own box.
    if (attempting_) {
        attemptFailed_ = true;
        return;
    }
    const std::int32_t number = socketErrorNumber(error);
    if (number == ConnectionResetNumber) {
        // Qt reports a reset and an orderly close alike; either way the
        // printer dropped the connection, so both connect again. Queued, so
        // the attempt and its waits do not run inside the socket's signal.
        if (resetHandler_)
            QMetaObject::invokeMethod(
                &winsock1_, [this] { resetHandler_(); }, Qt::QueuedConnection);
        return;
    }
    // The connection is left as it is; only the box is shown.
    prompter_.show(socketErrorMessage(number, winsock1_.errorString().toStdString()));
}

} // namespace zel
