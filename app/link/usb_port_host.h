// The program as host of Usb1, the transport of comm mode 4: the window
// thread joined to an apartment (so OnComm and the control's boxes reach it),
// the control's boxes shown through the program's prompter, the control
// created by its class id when the window loads, and the link's USB
// transport over it. Make it on the window thread, before the window loads.
#pragma once

#include "prompter.h"
#include "usb_dispatch_control.h"
#include "usb_transport.h"

#include <memory>

namespace zel {

class UsbPortHost
{
public:
    explicit UsbPortHost(Prompter &prompter);
    ~UsbPortHost();
    UsbPortHost(const UsbPortHost &) = delete;
    UsbPortHost &operator=(const UsbPortHost &) = delete;

    UsbDispatchControl &usb1() { return *usb1_; }
    Transport &transport() { return transport_; }

private:
    std::unique_ptr<UsbDispatchControl> usb1_;
    UsbTransport transport_;
};

} // namespace zel
