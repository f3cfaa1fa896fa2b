// The printing-class interface through the kernel's USB printer driver: the
// nodes <root>/dev/usb/lp<N> of the entries <root>/sys/class/usbmisc/lp<N>
// whose interface has class 07. The driver lets a node be opened once, so
// both pipes of a node share one open descriptor, which lives until the last
// of them closes. A node that is a terminal (a serial adapter, or the
// virtual printer's pseudo-terminal) is set raw so every byte passes.
#pragma once

#include "device_backend.h"

#include <filesystem>

namespace zel::usb {

class KernelNodeBackend final : public DeviceBackend
{
public:
    explicit KernelNodeBackend(std::filesystem::path root = "/") : root_(std::move(root)) {}

    DeviceSearch enumerate(InterfaceClass interfaceClass) override;
    int probe(const std::string &path) override;
    OpenedPipe openPipe(const std::string &path, const std::string &pipeName) override;

private:
    std::filesystem::path root_;
};

} // namespace zel::usb
