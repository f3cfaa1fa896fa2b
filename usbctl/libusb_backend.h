// The second interface class through libusb: the vendor-specific printer
// interface of devices whose vendor id is configured. The read pipe is the
// interface's bulk IN endpoint, the write pipe its bulk OUT endpoint; both
// share one opened device, which claims the interface (detaching a kernel
// driver that holds it) until the last of them closes.
#pragma once

#include "device_backend.h"

#include <cstdint>
#include <vector>

namespace zel::usb {

class LibusbBackend final : public DeviceBackend
{
public:
    explicit LibusbBackend(std::vector<std::uint16_t> vendorIds);
    ~LibusbBackend() override;
    LibusbBackend(const LibusbBackend &) = delete;
    LibusbBackend &operator=(const LibusbBackend &) = delete;

    DeviceSearch enumerate(InterfaceClass interfaceClass) override;
    int probe(const std::string &path) override;
    OpenedPipe openPipe(const std::string &path, const std::string &pipeName) override;

    struct State;

private:
    std::vector<std::uint16_t> vendorIds_;
    std::shared_ptr<State> state_;
};

} // namespace zel::usb
