// Where the control looks for printers, read from HKEY_CURRENT_USER\Software\Quelto\KvUsb:
//   "DeviceRoot"  the folder under which sys/class/usbmisc and dev/usb are
//                 looked up ("/" when missing; a test or demo points it at a
//                 fake tree)
//   "VendorIds"   USB vendor ids, in hexadecimal, separated by commas or blanks,
//                 whose vendor-specific printer interface the second interface
//                 class stands for (none when missing)
// A user hive that cannot be read gives the defaults; why (its file and line)
// is written to standard error and kept for the device search's failure box.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zel::usb {

struct PortSettings
{
    std::filesystem::path deviceRoot = "/";
    std::vector<std::uint16_t> vendorIds;
    std::string unreadable; // why the settings were not read; empty when they were
};

PortSettings readPortSettings();

// "04b8, 1fc9" -> {0x04b8, 0x1fc9}; words that are not 1 to 4 hexadecimal digits are passed over.
std::vector<std::uint16_t> parseVendorIds(const std::string &text);

} // namespace zel::usb
