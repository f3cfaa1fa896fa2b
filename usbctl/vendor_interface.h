// Which interface of a USB device stands for the second printer interface
// class: on a device whose vendor id is one of the configured ones, the first
// vendor-specific or printer-class interface setting that has a bulk IN and a
// bulk OUT endpoint. Plain descriptors in, so the choice is tested without a
// device.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zel::usb {

struct EndpointDescriptor
{
    std::uint8_t address = 0;    // bit 7 set: IN (device to host)
    std::uint8_t attributes = 0; // bits 0-1: transfer type, 2 = bulk
};

struct InterfaceSetting
{
    std::uint8_t number = 0;
    std::uint8_t alternate = 0;
    std::uint8_t interfaceClass = 0;
    std::vector<EndpointDescriptor> endpoints;
};

struct DeviceDescriptors
{
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::vector<InterfaceSetting> settings; // of the active configuration, in descriptor order
};

struct VendorPipes
{
    std::uint8_t interfaceNumber = 0;
    std::uint8_t alternate = 0;
    std::uint8_t inEndpoint = 0;  // the read pipe, PIPE00
    std::uint8_t outEndpoint = 0; // the write pipe, PIPE01
    bool operator==(const VendorPipes &) const = default;
};

constexpr std::uint8_t printerClass = 0x07;
constexpr std::uint8_t vendorSpecificClass = 0xFF;

std::optional<VendorPipes> findVendorPipes(const DeviceDescriptors &device, const std::vector<std::uint16_t> &vendorIds);

// A stable name of a device interface: "usb:<bus>-<port>[.<port>...]:<interface>".
std::string vendorDevicePath(std::uint8_t bus, const std::vector<std::uint8_t> &ports, std::uint8_t interfaceNumber);

} // namespace zel::usb
