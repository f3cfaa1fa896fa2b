// The serial port control of the printer link: a port with the properties
// of a serial communications control, over QSerialPort, in raw mode.
#pragma once

#include "bytes.h"

#include <QSerialPort>
#include <cstdint>
#include <optional>
#include <string>

namespace zel {

// The device of "Com n": the environment variable ZELDEMO_COM<n> when set,
// else /dev/ttyS<n-1>.
std::string serialDevicePath(std::int32_t commPort);

class SerialControl
{
public:
    // Handshaking values.
    static constexpr std::int32_t NoHandshaking = 0;
    static constexpr std::int32_t XonXoff = 1;
    static constexpr std::int32_t RtsCts = 2;
    static constexpr std::int32_t RtsCtsXonXoff = 3;

    SerialControl();
    ~SerialControl();
    SerialControl(const SerialControl &) = delete;
    SerialControl &operator=(const SerialControl &) = delete;

    std::int32_t CommPort() const { return commPort_; }
    void setCommPort(std::int32_t port) { commPort_ = port; }
    // "baud,parity,data bits,stop bits", blanks allowed before each number.
    const std::string &Settings() const { return settings_; }
    void setSettings(const std::string &settings) { settings_ = settings; }
    std::int32_t Handshaking() const { return handshaking_; }
    void setHandshaking(std::int32_t handshaking) { handshaking_ = handshaking; }

    // False also once the device hung up or failed: the port closes itself.
    bool PortOpen() const;
    // Opening throws CommError: 68 when the port is missing or in use, 8015
    // when it refuses the settings, 8002 for a port number below 1.
    void setPortOpen(bool open);
    // Why the port closed itself (the device hung up, or a read or write
    // failed); nothing while it is open, and after it was closed or opened
    // on purpose.
    const std::optional<std::string> &failure() const { return failure_; }

    // Queues `data` for sending; throws ConnectionLost when the device hung up
    // or failed, LinkError when the port is not open.
    void Output(const Bytes &data);
    // Takes InputLen of the waiting bytes (all of them when InputLen is 0).
    Bytes Input();
    std::int16_t InputLen() const { return inputLen_; }
    void setInputLen(std::int16_t length) { inputLen_ = length; }
    std::int32_t InBufferCount() const;
    // 0 discards what was received.
    void setInBufferCount(std::int32_t count);
    // Bytes queued by Output that the port has not sent yet.
    std::int32_t OutBufferCount() const;
    // 0 discards what was not sent yet.
    void setOutBufferCount(std::int32_t count);
    // Modem lines from the printer. A device that cannot report them (a
    // pseudo-terminal) reads as asserted.
    bool CTSHolding() const;
    bool DSRHolding() const;

private:
    void open();
    void applySettings();
    void applyHandshaking();
    void endPort();
    bool modemLine(int line) const;

    QSerialPort port_;
    std::int32_t commPort_ = 1;
    std::string settings_ = "9600,n,8,1";
    std::int32_t handshaking_ = NoHandshaking;
    std::int16_t inputLen_ = 0;
    std::optional<std::string> failure_;
};

} // namespace zel
