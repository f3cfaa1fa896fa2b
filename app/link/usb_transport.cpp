#include "usb_transport.h"

namespace zel {

void UsbTransport::InitComm(const ConnectionSettings &)
{
    usb1_.setPortOpen(true);
    usb1_.setRThreshold(1);
    usb1_.setInBufferSize(32000);
    usb1_.setInputLen(1000);
}

Bytes UsbTransport::ReadData(std::int16_t numBytes)
{
    usb1_.setInputLen(numBytes);
    Bytes data = usb1_.Input();
    usb1_.setInputLen(1);
    return data;
}

} // namespace zel
