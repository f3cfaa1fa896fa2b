/*
 * Defines the interface id IID_IUsbDevicePortSite from its GUID string.
 */
#include "usb_device_port.h"

namespace zel::usb {

const com::IID IID_IUsbDevicePortSite = com::guid("{2E583EE6-77FE-454A-A703-4177160DE7E1}");

} // namespace zel::usb
