/*
 * Opens the USB control and sets its receive options; the connection settings are not used.
 */
#include "usb_transport.h"

namespace zel {

void UsbTransport::InitComm(const ConnectionSettings &)
{
    usb1_.setPortOpen(true);
    usb1_.setRThreshold(1);
    usb1_.setInBufferSize(32000);
    usb1_.setInputLen(1000);
}

} // namespace zel
