// The link's transport operations carried out on the serial port control.
#pragma once

#include "input_len_read.h"
#include "serial_control.h"
#include "transport.h"

namespace zel {

class SerialTransport final : public Transport
{
public:
    SerialControl &Comm1() { return comm1_; }

    // Opens "Com lCommPort" with the settings text of `settings` and both
    // RTS/CTS and XON/XOFF flow control, whatever the stored handshake says.
    void InitComm(const ConnectionSettings &settings) override;
    bool PortOpen() override { return comm1_.PortOpen(); }
    void CloseComm() override { comm1_.setPortOpen(false); }
    void Transmit(const Bytes &data) override { comm1_.Output(data); }
    Bytes ReadData(std::int16_t numBytes) override { return readWithInputLen(comm1_, numBytes); }
    std::int32_t InputDataLen() override { return comm1_.InBufferCount(); }
    void PurgeInComm() override { comm1_.setInBufferCount(0); }
    void PurgeOutComm() override { comm1_.setOutBufferCount(0); }
    // A closed port is never busy, so a write to it fails at once instead of
    // waiting for a line that cannot change.
    bool CommIsBusy() override
    {
        return comm1_.PortOpen() && (comm1_.OutBufferCount() > 0 || !comm1_.DSRHolding());
    }
    bool CTSHolding() override { return comm1_.CTSHolding(); }
    std::optional<std::string> lostConnection() override { return comm1_.failure(); }

private:
    SerialControl comm1_;
};

} // namespace zel
