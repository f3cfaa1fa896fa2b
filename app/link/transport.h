// The transport operations every link to the printer offers (serial port,
// TCP client, USB port). The printer link dispatches to one of them by comm
// mode; tests put a recording fake in their place.
#pragma once

#include "bytes.h"
#include "connection_settings.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zel {

// Why a link can never open in this run: its control could not be created.
// Registering the control mends that, unless the registry's own files cannot
// be read: the registration tool reads them too, so they must be mended first.
struct LinkUnavailable
{
    std::string reason;
    bool registryUnreadable = false;
    std::string malformedHive; // the hive file with a line that cannot be parsed,
    int malformedLine = 0;     // and that line, when that is why
    std::string registration;  // the command line that registers the control
};

class Transport
{
public:
    virtual ~Transport() = default;

    // Opens the link with the given settings. Throws CommError when the port
    // cannot be opened or set up, TcpConnectFailed when no connection stands.
    virtual void InitComm(const ConnectionSettings &settings) = 0;
    // The link is open (the port is open, the connection stands).
    virtual bool PortOpen() = 0;
    virtual void CloseComm() = 0;

    // Sends all of `data` in one write. Throws LinkError when it cannot.
    virtual void Transmit(const Bytes &data) = 0;
    // Takes received bytes, at most `numBytes` (what fewer means is the
    // transport's own rule), and never waits.
    virtual Bytes ReadData(std::int16_t numBytes) = 0;
    // Number of received bytes waiting to be taken.
    virtual std::int32_t InputDataLen() = 0;
    virtual void PurgeInComm() = 0;
    virtual void PurgeOutComm() = 0;
    // Bytes of earlier writes are still on their way out, or the printer
    // holds the link.
    virtual bool CommIsBusy() = 0;
    // The printer's clear-to-send line; links without modem lines are clear.
    virtual bool CTSHolding() { return true; }
    // Why the link is gone when, since it was opened, the printer closed or
    // reset the connection or the device hung up; nothing while it stands.
    virtual std::optional<std::string> lostConnection() { return std::nullopt; }
    // Why the link can never open in this run (its control could not be
    // created); nothing when opening it may work.
    virtual std::optional<LinkUnavailable> unavailable() { return std::nullopt; }
};

} // namespace zel
