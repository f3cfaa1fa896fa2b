/*
 * Creates a fake USB printer under a root folder. It consists of a device folder of attribute
 * files, an interface folder with class 07, a usbmisc lpN entry with a dev attribute, a link to
 * that entry under sys/class/usbmisc, and dev/usb/lpN as a symlink to slavePath, N being the
 * description's index. The constructor builds the whole tree and the destructor removes it. The
 * device folder path does not depend on the index.
 */
#include "fake_usb_node.h"

#include <fstream>

namespace zel::sim {
namespace {

namespace fs = std::filesystem;

// Each attribute is one value plus a newline, replacing any earlier content; a failed open or
// write throws filesystem_error.
void writeAttribute(const fs::path &file, const std::string &value)
{
    std::ofstream out(file, std::ios::trunc);
    out << value << '\n';
    if (!out)
        throw fs::filesystem_error("cannot write", file, std::make_error_code(std::errc::io_error));
}

fs::path deviceFolder(const fs::path &root)
{
    return root / "sys/devices/zel-usb/usb1/1-1";
}

} // namespace

FakeUsbNode::FakeUsbNode(fs::path root, const std::string &slavePath, UsbNodeDescription description)
    : root_(std::move(root)), description_(std::move(description))
{
    const std::string name = "lp" + std::to_string(description_.index);
    const fs::path device = deviceFolder(root_);
    const fs::path interface = device / "1-1:1.0";
    const fs::path miscEntry = interface / "usbmisc" / name;
    fs::create_directories(miscEntry);
    writeAttribute(device / "idVendor", description_.vendorId);
    writeAttribute(device / "idProduct", description_.productId);
    writeAttribute(device / "manufacturer", description_.manufacturer);
    writeAttribute(device / "product", description_.product);
    writeAttribute(device / "serial", description_.serial);
    writeAttribute(interface / "bInterfaceClass", "07");
    writeAttribute(interface / "bInterfaceSubClass", "01");
    writeAttribute(interface / "bInterfaceProtocol", "02");
    writeAttribute(interface / "bInterfaceNumber", "00");
    // Major 180, minor equal to the index.
    writeAttribute(miscEntry / "dev", "180:" + std::to_string(description_.index));
    // Links are removed first because creating a symlink fails when the name is taken; removing a
    // missing path just returns false.
    fs::remove(miscEntry / "device");
    fs::create_directory_symlink("../../../1-1:1.0", miscEntry / "device");

    fs::create_directories(root_ / "sys/class/usbmisc");
    fs::remove(classEntry());
    fs::create_directory_symlink("../../devices/zel-usb/usb1/1-1/1-1:1.0/usbmisc/" + name, classEntry());

    fs::create_directories(root_ / "dev/usb");
    fs::remove(nodePath());
    fs::create_symlink(slavePath, nodePath());
}

FakeUsbNode::~FakeUsbNode()
{
    // The error_code overloads keep the destructor from throwing; the parent folders that were
    // created, such as dev/usb, stay.
    std::error_code ignored;
    fs::remove(nodePath(), ignored);
    fs::remove(classEntry(), ignored);
    fs::remove_all(root_ / "sys/devices/zel-usb", ignored);
}

fs::path FakeUsbNode::nodePath() const
{
    return root_ / "dev/usb" / ("lp" + std::to_string(description_.index));
}

fs::path FakeUsbNode::classEntry() const
{
    return root_ / "sys/class/usbmisc" / ("lp" + std::to_string(description_.index));
}

} // namespace zel::sim
