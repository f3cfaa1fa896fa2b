// The virtual printer's serial and USB sides: a pseudo-terminal that passes
// every byte value both ways, and the fake sysfs tree that leads to it.
#include "loopback_sockets.h"
#include "raw_terminal.h"
#include "sim/virtual_printer.h"

#include <QTemporaryDir>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <termios.h>

namespace zel::sim {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// All 256 byte values in ascending order.
Bytes everyByteValue()
{
    Bytes all;
    for (int value = 0; value < 256; ++value)
        all.push_back(static_cast<char>(value));
    return all;
}

// All 256 bytes go out in one write. received() must equal them exactly, so no byte may be
// dropped, added or translated. The same bytes then travel back through send(), and the terminal
// is raw so its line discipline changes nothing.
void expectEveryByteBothWays(VirtualPrinter &printer, const fs::path &node)
{
    const int fd = testing::openRaw(node);
    ASSERT_GE(fd, 0) << node;
    const Bytes all = everyByteValue();
    ASSERT_EQ(write(fd, all.data(), all.size()), 256);
    ASSERT_TRUE(printer.waitForReceived(256, 5s));
    EXPECT_EQ(printer.received(), all);

    printer.send(all);
    EXPECT_EQ(testing::readBytes(fd, 256, 5000ms), all);
    close(fd);
}

TEST(VirtualPrinterSerial, PassesAllByteValuesBothWays)
{
    PrinterOptions options;
    // Empty rules mean incoming bytes get no automatic answer, so the read back sees only what
    // send() wrote.
    options.tcp = false;
    options.pseudoTerminal = true;
    options.rules = {};
    VirtualPrinter printer(options);
    printer.start();
    ASSERT_FALSE(printer.pseudoTerminalPath().empty());
    expectEveryByteBothWays(printer, printer.pseudoTerminalPath());
}

TEST(VirtualPrinterSerial, AnswersByRulesOnTheTerminal)
{
    PrinterOptions options;
    options.tcp = false;
    options.pseudoTerminal = true;
    // "12" becomes 31 32 and CR becomes 0D, giving the four bytes checked below.
    options.rules = parseRules("on 1B 77 01 send 00 \"12\" CR");
    VirtualPrinter printer(options);
    printer.start();
    const int fd = testing::openRaw(printer.pseudoTerminalPath());
    const Bytes request = parseBytes("1B 77 01");
    ASSERT_EQ(write(fd, request.data(), request.size()), 3);
    // CR stays CR: the terminal does no line translation.
    EXPECT_EQ(testing::readBytes(fd, 4, 5000ms), parseBytes("00 31 32 0D"));
    close(fd);
}

// Returns the file's first line, or an empty string when the file cannot be read.
std::string attribute(const fs::path &file)
{
    std::ifstream in(file);
    std::string value;
    std::getline(in, value);
    return value;
}

TEST(VirtualPrinterUsb, FakeSysfsTreeLeadsToTheNodeWhichPassesAllBytes)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const fs::path top = root.path().toStdString();
    PrinterOptions options;
    options.tcp = false;
    options.usbRoot = top;
    options.rules = {};
    VirtualPrinter printer(options);
    printer.start();

    // The way the kernel's printer nodes are found: each usbmisc entry's
    // device link leads to an interface of class 07, the node is /dev/usb/lpN.
    const fs::path entry = top / "sys/class/usbmisc/lp0";
    ASSERT_TRUE(fs::is_symlink(entry));
    EXPECT_EQ(attribute(entry / "device/bInterfaceClass"), "07");
    EXPECT_EQ(attribute(entry / "device/bInterfaceSubClass"), "01");
    EXPECT_EQ(attribute(entry / "dev"), "180:0");
    // device/.. is the directory above the interface, and it must hold a non-empty idVendor.
    EXPECT_FALSE(attribute(entry / "device/../idVendor").empty());
    const fs::path node = top / "dev/usb/lp0";
    EXPECT_EQ(printer.usbNodePath(), node);
    EXPECT_TRUE(fs::is_character_file(node));

    expectEveryByteBothWays(printer, node);

    // symlink_status is used so that a dangling link still counts as existing.
    printer.stop();
    EXPECT_FALSE(fs::exists(fs::symlink_status(node)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(entry)));
}

} // namespace
} // namespace zel::sim

namespace zel::sim {
namespace {

TEST(VirtualPrinterUsb, UnpluggedNodeHangsUpAndComesBackWhenPluggedIn)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    PrinterOptions options;
    options.tcp = false;
    options.usbRoot = root.path().toStdString();
    // With this rule, a node that works answers 1B 76 with 00.
    options.rules = parseRules("on 1B 76 send 00");
    VirtualPrinter printer(options);
    printer.start();
    const fs::path node = printer.usbNodePath();
    const int before = testing::openRaw(node);
    ASSERT_GE(before, 0);

    printer.unplugUsbNode();
    EXPECT_FALSE(fs::exists(fs::symlink_status(node)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root.path().toStdString() + "/sys/class/usbmisc/lp0")));
    // The open node reads the end: no data, a hang-up.
    ASSERT_TRUE(testing::waitReadable(before, 5000ms));
    char byte = 0;
    // Both 0 (end of file) and -1 (error) are accepted as the hang-up.
    EXPECT_LE(read(before, &byte, 1), 0);
    close(before);

    printer.plugUsbNode();
    // Plugging back restores the same path, so clients can reopen the node without searching for
    // it again.
    EXPECT_EQ(printer.usbNodePath(), node);
    const int after = testing::openRaw(node);
    ASSERT_GE(after, 0);
    const Bytes request = parseBytes("1B 76");
    ASSERT_EQ(write(after, request.data(), request.size()), 2);
    EXPECT_EQ(testing::readBytes(after, 1, 5000ms), parseBytes("00"));
    close(after);
}

} // namespace
} // namespace zel::sim
