// The printer link of the running program: the serial port, the TCP client
// and the USB control wired to one PrinterLink, with the TCP client's
// reconnect after a dropped connection going through the link.
#pragma once

#include "printer_link.h"
#include "serial_transport.h"
#include "tcp_client.h"
#include "usb_transport.h"

namespace zel {

class ProgramLink
{
public:
    ProgramLink(CommMode &iCommMode, const ConnectionSettings &settings, LinkServices services,
                UsbControl &usb1);
    ProgramLink(const ProgramLink &) = delete;
    ProgramLink &operator=(const ProgramLink &) = delete;

    PrinterLink &link() { return link_; }
    SerialTransport &serial() { return serial_; }
    TcpClient &tcp() { return tcp_; }

private:
    SerialTransport serial_;
    TcpClient tcp_;
    UsbTransport usb_;
    PrinterLink link_;
};

} // namespace zel
