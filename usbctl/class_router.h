// One backend per interface class: the port searches the first class through
// one and the second through the other, and opens a path with the backend
// that found it.
#pragma once

#include "device_backend.h"

#include <map>
#include <mutex>

namespace zel::usb {

class ClassRouter final : public DeviceBackend
{
public:
    // Either may be null: its class then has no devices.
    ClassRouter(std::shared_ptr<DeviceBackend> usbPrint, std::shared_ptr<DeviceBackend> secondPrinter);

    DeviceSearch enumerate(InterfaceClass interfaceClass) override;
    int probe(const std::string &path) override;
    OpenedPipe openPipe(const std::string &path, const std::string &pipeName) override;

private:
    DeviceBackend *ownerOf(const std::string &path);

    std::shared_ptr<DeviceBackend> usbPrint_;
    std::shared_ptr<DeviceBackend> secondPrinter_;
    std::mutex lock_;
    std::map<std::string, DeviceBackend *> owners_; // path -> the backend that listed it
};

} // namespace zel::usb
