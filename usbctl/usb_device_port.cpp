/*
 * Builds each new control's port: settings read once give the kernel-node backend its device root
 * and the libusb backend its vendor ids, a ClassRouter joins both, and CUsbPort gets the
 * unreadable-settings reason.
 */
#include "usb_device_port.h"

#include "class_router.h"
#include "kernel_node_backend.h"
#include "libusb_backend.h"
#include "port_settings.h"
#include "usb_port.h"

namespace zel::usb {

std::shared_ptr<UsbDevicePort> makeUsbDevicePort()
{
    const PortSettings settings = readPortSettings();
    auto backend = std::make_shared<ClassRouter>(std::make_shared<KernelNodeBackend>(settings.deviceRoot),
                                                 std::make_shared<LibusbBackend>(settings.vendorIds));
    return std::make_shared<CUsbPort>(std::move(backend), UsbPortOptions{}, settings.unreadable);
}

} // namespace zel::usb
