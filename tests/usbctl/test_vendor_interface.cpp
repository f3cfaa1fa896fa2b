/*
 * Tests the helpers that choose a device's vendor pipes, build interface path names and parse the
 * VendorIds setting, then checks LibusbBackend when no vendors are configured.
 */
#include "port_settings.h"
#include "vendor_interface.h"

#include <gtest/gtest.h>

namespace usb = zel::usb;
using usb::EndpointDescriptor;
using usb::InterfaceSetting;
using usb::VendorPipes;

namespace {

// Endpoint transfer-type values used in the settings below. Addresses with the high bit set are IN
// endpoints, as in USB descriptors.
constexpr std::uint8_t bulk = 0x02, interrupt = 0x03;

TEST(VendorInterface, TheFirstSettingWithBulkInAndOutOnAConfiguredVendor)
{
    const InterfaceSetting vendorBoth{0, 0, 0xFF, {{0x81, bulk}, {0x02, bulk}}};
    const InterfaceSetting printerOutOnly{0, 0, 0x07, {{0x01, bulk}}};
    const InterfaceSetting printerBidirectional{0, 1, 0x07, {{0x01, bulk}, {0x82, bulk}}};
    const InterfaceSetting interruptIn{1, 0, 0xFF, {{0x83, interrupt}, {0x04, bulk}}};
    const InterfaceSetting storage{2, 0, 0x08, {{0x85, bulk}, {0x06, bulk}}};
    const struct
    {
        const char *what;
        std::uint16_t vendorId;
        std::vector<InterfaceSetting> settings;
        // The chosen pipes appear as interface, alternate setting, IN address and OUT address; for
        // example the printer case picks setting 1 with IN 0x82 and OUT 0x01.
        std::optional<VendorPipes> chosen;
    } cases[] = {
        {"vendor-specific interface", 0x1fc9, {vendorBoth}, VendorPipes{0, 0, 0x81, 0x02}},
        {"vendor not configured", 0x04b8, {vendorBoth}, std::nullopt},
        {"printer class: the bidirectional setting", 0x1fc9, {printerOutOnly, printerBidirectional},
         VendorPipes{0, 1, 0x82, 0x01}},
        {"an interrupt IN is no read pipe", 0x1fc9, {interruptIn}, std::nullopt},
        {"no bulk IN at all", 0x1fc9, {printerOutOnly}, std::nullopt},
        {"other classes are passed over", 0x1fc9, {storage, vendorBoth}, VendorPipes{0, 0, 0x81, 0x02}},
        {"no interfaces", 0x1fc9, {}, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(usb::findVendorPipes({c.vendorId, 0x0001, c.settings}, {0x0dd4, 0x1fc9}), c.chosen) << c.what;
}

TEST(VendorInterface, DevicePathsNameBusPortsAndInterface)
{
    // Paths are "usb:" followed by the bus, a dash, the port chain joined by dots, and a colon
    // before the interface.
    EXPECT_EQ(usb::vendorDevicePath(1, {4}, 0), "usb:1-4:0");
    EXPECT_EQ(usb::vendorDevicePath(3, {1, 4, 2}, 1), "usb:3-1.4.2:1");
}

TEST(VendorInterface, VendorIdsSettingIsHexadecimalWords)
{
    EXPECT_EQ(usb::parseVendorIds("1fc9, 0DD4 04b8"), (std::vector<std::uint16_t>{0x1fc9, 0x0dd4, 0x04b8}));
    EXPECT_EQ(usb::parseVendorIds(""), (std::vector<std::uint16_t>{}));
    // "12345" is one digit too long and "xyz" is not hexadecimal, so only 7 survives.
    EXPECT_EQ(usb::parseVendorIds("12345, xyz, 7"), (std::vector<std::uint16_t>{0x0007}))
        << "words of more than four digits or not hexadecimal are passed over";
}

} // namespace

#include "libusb_backend.h"

namespace {

TEST(VendorInterface, WithoutConfiguredVendorsTheSecondClassIsEmptyAndUntouched)
{
    // An empty vendor list leaves the second class with no paths and no error.
    usb::LibusbBackend backend({});
    const usb::DeviceSearch search = backend.enumerate(usb::InterfaceClass::SecondPrinter);
    EXPECT_TRUE(search.paths.empty());
    EXPECT_EQ(search.setError, 0);
    EXPECT_EQ(backend.probe("usb:1-4:0"), ENODEV) << "only listed interfaces are opened";
    EXPECT_EQ(backend.openPipe("usb:1-4:0", "PIPE01").error, ENODEV);
}

} // namespace
