/*
 * Routes each interface class to its own backend and records, per path, which backend listed it.
 * Probe and openPipe then go to the backend that found the device, and a path that was never
 * enumerated gets ENODEV.
 */
#include "class_router.h"

#include <cerrno>

namespace zel::usb {

ClassRouter::ClassRouter(std::shared_ptr<DeviceBackend> usbPrint, std::shared_ptr<DeviceBackend> secondPrinter)
    : usbPrint_(std::move(usbPrint)), secondPrinter_(std::move(secondPrinter))
{}

DeviceSearch ClassRouter::enumerate(InterfaceClass interfaceClass)
{
    // Any class other than UsbPrint goes to the second backend.
    DeviceBackend *backend = interfaceClass == InterfaceClass::UsbPrint ? usbPrint_.get() : secondPrinter_.get();
    if (!backend)
        return {};
    DeviceSearch search = backend->enumerate(interfaceClass);
    const std::lock_guard lock(lock_);
    // A path listed again overwrites its owner, and entries are never removed.
    for (const std::string &path : search.paths)
        owners_[path] = backend;
    return search;
}

DeviceBackend *ClassRouter::ownerOf(const std::string &path)
{
    const std::lock_guard lock(lock_);
    const auto found = owners_.find(path);
    return found == owners_.end() ? nullptr : found->second;
}

int ClassRouter::probe(const std::string &path)
{
    DeviceBackend *backend = ownerOf(path);
    return backend ? backend->probe(path) : ENODEV;
}

OpenedPipe ClassRouter::openPipe(const std::string &path, const std::string &pipeName)
{
    DeviceBackend *backend = ownerOf(path);
    return backend ? backend->openPipe(path, pipeName) : OpenedPipe{nullptr, ENODEV};
}

} // namespace zel::usb
