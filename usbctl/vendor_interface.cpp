/*
 * Picks the bulk IN and OUT endpoints of the first matching interface setting, and names device
 * interfaces by bus and port chain.
 */
#include "vendor_interface.h"

#include <algorithm>

namespace zel::usb {

namespace {

constexpr std::uint8_t transferTypeMask = 0x03;
constexpr std::uint8_t bulkTransfer = 0x02;
constexpr std::uint8_t directionIn = 0x80;

std::optional<std::uint8_t> firstBulk(const InterfaceSetting &setting, bool in)
{
    for (const EndpointDescriptor &endpoint : setting.endpoints)
        if ((endpoint.attributes & transferTypeMask) == bulkTransfer && ((endpoint.address & directionIn) != 0) == in)
            return endpoint.address;
    return std::nullopt;
}

} // namespace

std::optional<VendorPipes> findVendorPipes(const DeviceDescriptors &device, const std::vector<std::uint16_t> &vendorIds)
{
    // A vendor id outside the list rejects the device whatever its interfaces; an empty list
    // rejects every device.
    if (std::find(vendorIds.begin(), vendorIds.end(), device.vendorId) == vendorIds.end())
        return std::nullopt;
    for (const InterfaceSetting &setting : device.settings) {
        if (setting.interfaceClass != vendorSpecificClass && setting.interfaceClass != printerClass)
            continue;
        const auto in = firstBulk(setting, true);
        const auto out = firstBulk(setting, false);
        // A setting with only one direction is skipped and the next, possibly another alternate,
        // is tried.
        if (in && out)
            return VendorPipes{setting.number, setting.alternate, *in, *out};
    }
    return std::nullopt;
}

std::string vendorDevicePath(std::uint8_t bus, const std::vector<std::uint8_t> &ports, std::uint8_t interfaceNumber)
{
    // Bus 1, ports {2, 4} and interface 0 give "usb:1-2.4:0".
    std::string path = "usb:" + std::to_string(bus) + "-";
    for (std::size_t i = 0; i < ports.size(); ++i)
        path += (i ? "." : "") + std::to_string(ports[i]);
    return path + ":" + std::to_string(interfaceNumber);
}

} // namespace zel::usb
