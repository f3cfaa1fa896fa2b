// A fake USB printer node: the kernel printer driver's view of a printer,
// played by a pseudo-terminal. Under a settable root it lays out
//   <root>/sys/class/usbmisc/lp<N>  -> ../../devices/zel-usb/usb1/1-1/1-1:1.0/usbmisc/lp<N>
//   .../usbmisc/lp<N>/dev            "180:<N>"
//   .../usbmisc/lp<N>/device         -> the interface folder 1-1:1.0, which holds
//        bInterfaceClass "07", bInterfaceSubClass "01", bInterfaceProtocol "02",
//        bInterfaceNumber "00"; its parent 1-1 holds idVendor, idProduct,
//        manufacturer, product and serial
//   <root>/dev/usb/lp<N>             -> the pseudo-terminal's slave
// so a backend given <root> finds the node as it finds a real one under /.
#pragma once

#include <filesystem>
#include <string>

namespace zel::sim {

struct UsbNodeDescription
{
    int index = 0; // N of lp<N>
    std::string vendorId = "f3e1";
    std::string productId = "0310";
    std::string manufacturer = "Zel";
    std::string product = "K310";
    std::string serial = "ZV000314159";
};

class FakeUsbNode
{
public:
    // Builds the tree; throws std::filesystem::filesystem_error on failure.
    FakeUsbNode(std::filesystem::path root, const std::string &slavePath,
                UsbNodeDescription description = {});
    // Removes what it built; the root folder itself stays.
    ~FakeUsbNode();
    FakeUsbNode(const FakeUsbNode &) = delete;
    FakeUsbNode &operator=(const FakeUsbNode &) = delete;

    // <root>/dev/usb/lp<N>
    std::filesystem::path nodePath() const;
    std::filesystem::path classEntry() const;

private:
    std::filesystem::path root_;
    UsbNodeDescription description_;
};

} // namespace zel::sim
