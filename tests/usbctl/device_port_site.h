// The tests' build of the control answers one more interface, through which a
// test puts its own device port into a control before opening it.
#pragma once

#include "com/interfaces.h"
#include "usb_device_port.h"

#include <memory>

namespace zel::test {

inline const com::IID IID_IUsbDevicePortSite = com::guid("{2E583EE6-77FE-454A-A703-4177160DE7E1}");

struct IUsbDevicePortSite : com::IUnknown
{
    // E_UNEXPECTED while the port is open or a reader still runs.
    virtual com::HRESULT SetDevicePort(std::shared_ptr<usb::UsbDevicePort> port) = 0;
};

} // namespace zel::test
