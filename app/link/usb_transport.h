// The link's transport operations carried out on the USB port control.
#pragma once

#include "input_len_read.h"
#include "transport.h"
#include "usb_control.h"

namespace zel {

// Maps each transport operation onto one property read or write of the control.
class UsbTransport final : public Transport
{
public:
    explicit UsbTransport(UsbControl &usb1) : usb1_(usb1) {}

    void InitComm(const ConnectionSettings &settings) override;
    bool PortOpen() override { return usb1_.PortOpen(); }
    void CloseComm() override { usb1_.setPortOpen(false); }
    void Transmit(const Bytes &data) override { usb1_.Output(data); }
    // Reading is left to readWithInputLen, which works through the control's InputLen and Input.
    Bytes ReadData(std::int16_t numBytes) override { return readWithInputLen(usb1_, numBytes); }
    std::int32_t InputDataLen() override { return usb1_.InBufferCount(); }
    // Both buffers are purged by setting the control's count to zero.
    void PurgeInComm() override { usb1_.setInBufferCount(0); }
    void PurgeOutComm() override { usb1_.setOutBufferCount(0); }
    // The transport counts as busy while any output bytes are still queued.
    bool CommIsBusy() override { return usb1_.OutBufferCount() > 0; }
    std::optional<LinkUnavailable> unavailable() override { return usb1_.unavailable(); }

private:
    // Not owned; the control must outlive the transport.
    UsbControl &usb1_;
};

} // namespace zel
