// The port over the kernel printer node backend, with the printer played by a
// pseudo-terminal behind a fake sysfs tree.
#include "kernel_node_backend.h"
#include "port_rig.h"
#include "sim/fake_usb_node.h"
#include "sim/pseudo_terminal.h"

#include <fstream>
#include <future>
#include <poll.h>
#include <unistd.h>

using namespace zel::test;
namespace usb = zel::usb;
namespace sim = zel::sim;

namespace {

// Builds a 256-byte string holding each byte value once, from 0 to 255, so NUL, control and high
// bytes all take part in the round trip.
std::string allByteValues()
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    return all;
}

// The printer's end: a pseudo-terminal whose slave the fake tree names lp<N>.
struct PluggedPrinter
{
    // The node is built from terminal.slavePath(), which works because terminal is declared before
    // node. The index sets the N in lp<N>.
    PluggedPrinter(const std::filesystem::path &root, int index = 0)
        : node(root, terminal.slavePath(), sim::UsbNodeDescription{.index = index})
    {}

    // Collects bytes from the master end until count have come or a 20-second poll finds nothing.
    // A short result means fewer bytes reached the printer.
    std::string receive(std::size_t count)
    {
        std::string got;
        while (got.size() < count) {
            pollfd ready{terminal.masterDescriptor(), POLLIN, 0};
            // poll returns 0 on time-out and a negative value on error; either one ends the wait.
            if (poll(&ready, 1, 20000) <= 0)
                break;
            char buffer[512];
            const ssize_t n = read(terminal.masterDescriptor(), buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
    void send(const std::string &bytes)
    {
        // A single write must take every byte. A partial write fails the test here.
        ASSERT_EQ(write(terminal.masterDescriptor(), bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }

    // Members are destroyed in reverse order, so the node leaves the fake tree before its terminal
    // closes.
    sim::PseudoTerminal terminal;
    sim::FakeUsbNode node;
};

struct NodeRig
{
    // folder and sleeper are declared before backend and port. They therefore exist when the
    // backend is rooted at the folder and the port keeps its lock files under folder/locks.
    NodeRig()
        : backend(std::make_shared<usb::KernelNodeBackend>(folder.path())),
          port(backend, usb::UsbPortOptions{folder.path() / "locks", sleeper})
    {}

    // Read treats n as the buffer's capacity on entry and the byte count on return. The first
    // failed Read ends the loop, and the bytes gathered so far are returned.
    std::string readUntil(std::size_t count)
    {
        std::string got;
        while (got.size() < count) {
            std::uint8_t buffer[4096];
            std::size_t n = sizeof buffer;
            if (!port.Read(buffer, n))
                break;
            got.append(reinterpret_cast<char *>(buffer), n);
        }
        return got;
    }

    TemporaryFolder folder;
    BoxRecorder boxes;
    std::shared_ptr<RecordingSleeper> sleeper = std::make_shared<RecordingSleeper>();
    std::shared_ptr<usb::KernelNodeBackend> backend;
    usb::CUsbPort port;
};

// An empty root gives no paths and an enumerationError of 0. The printers are plugged as 2 then 0
// but listed as lp0 then lp2. lp1 has class ff and hiddev0 is not an lp name, so neither is
// listed.
TEST(KernelNodes, PrinterInterfacesAreListedInNodeOrder)
{
    TemporaryFolder root;
    usb::KernelNodeBackend backend(root.path());
    EXPECT_TRUE(backend.enumerate(usb::InterfaceClass::UsbPrint).paths.empty()) << "no driver, no printers";
    EXPECT_EQ(backend.enumerate(usb::InterfaceClass::UsbPrint).enumerationError, 0);

    PluggedPrinter second(root.path(), 2);
    PluggedPrinter first(root.path(), 0);
    // A node of another class, and a name that is not a printer node.
    std::filesystem::create_directories(root.path() / "sys/class/usbmisc/lp1/device");
    std::ofstream(root.path() / "sys/class/usbmisc/lp1/device/bInterfaceClass") << "ff\n";
    std::filesystem::create_directories(root.path() / "sys/class/usbmisc/hiddev0/device");
    std::ofstream(root.path() / "sys/class/usbmisc/hiddev0/device/bInterfaceClass") << "07\n";
    EXPECT_EQ(backend.enumerate(usb::InterfaceClass::UsbPrint).paths,
              (std::vector<std::string>{(root.path() / "dev/usb/lp0").string(), (root.path() / "dev/usb/lp2").string()}));
    // The same tree has nothing for the second printer class.
    EXPECT_TRUE(backend.enumerate(usb::InterfaceClass::SecondPrinter).paths.empty());
}

// A regular file is refused with ENODEV by both probe and openPipe. A path that does not exist
// gives ENOENT.
TEST(KernelNodes, OnlyACharacterDeviceIsOpened)
{
    TemporaryFolder root;
    usb::KernelNodeBackend backend(root.path());
    std::ofstream(root.path() / "plain-file") << "not a printer";
    EXPECT_EQ(backend.probe((root.path() / "plain-file").string()), ENODEV);
    EXPECT_EQ(backend.openPipe((root.path() / "plain-file").string(), "PIPE01").error, ENODEV);
    EXPECT_EQ(backend.probe((root.path() / "missing").string()), ENOENT);
}

// Sends all 256 byte values each way, and no box may be shown on either pass.
TEST(KernelNodes, EveryByteValuePassesBothWays)
{
    NodeRig rig;
    PluggedPrinter printer(rig.folder.path());
    ASSERT_TRUE(rig.port.OpenWritePipe());
    ASSERT_TRUE(rig.port.OpenReadPipe());
    const std::string all = allByteValues();
    ASSERT_TRUE(rig.port.Write(reinterpret_cast<const std::uint8_t *>(all.data()), all.size()));
    EXPECT_EQ(printer.receive(all.size()), all);
    printer.send(all);
    EXPECT_EQ(rig.readUntil(all.size()), all);
    EXPECT_TRUE(rig.boxes.take().empty());
    EXPECT_TRUE(rig.port.CloseReadPipe());
    EXPECT_TRUE(rig.port.CloseWritePipe());
}

// The read must still be waiting after 50 ms. After SetStopEvent it must return false, and the
// sleeper must have recorded no pause.
TEST(KernelNodes, StopEndsAWaitingReadAtOnce)
{
    NodeRig rig;
    PluggedPrinter printer(rig.folder.path());
    ASSERT_TRUE(rig.port.OpenReadPipe());
    usb::readFailureCounter() = 1;
    auto reading = std::async(std::launch::async, [&] {
        std::uint8_t buffer[16];
        std::size_t count = sizeof buffer;
        return rig.port.Read(buffer, count);
    });
    EXPECT_EQ(reading.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout)
        << "the read waits for data";
    rig.port.SetStopEvent();
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(reading.get());
    EXPECT_TRUE(rig.sleeper->taken().empty());
}

// Destroying the printer removes its node and terminal. Read then fails with count 0 and both
// pipes closed, with no box. Opening with nothing plugged shows one box, and a new printer can be
// opened again.
TEST(KernelNodes, UnplugIsReportedAsGoneAndReplugOpensAgain)
{
    NodeRig rig;
    auto printer = std::make_unique<PluggedPrinter>(rig.folder.path());
    ASSERT_TRUE(rig.port.OpenWritePipe());
    ASSERT_TRUE(rig.port.OpenReadPipe());
    printer.reset();

    std::uint8_t buffer[16];
    std::size_t count = sizeof buffer;
    EXPECT_FALSE(rig.port.Read(buffer, count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(rig.port.readPipeOpen());
    EXPECT_FALSE(rig.port.writePipeOpen());
    EXPECT_TRUE(rig.boxes.take().empty());

    EXPECT_FALSE(rig.port.OpenReadPipe()) << "nothing plugged in";
    EXPECT_EQ(rig.boxes.take(), (std::vector{infoBox("KvUsb - open_file #1", "Failed to Get UsbDeviceFileName")}));

    PluggedPrinter again(rig.folder.path());
    ASSERT_TRUE(rig.port.OpenReadPipe());
    ASSERT_TRUE(rig.port.OpenWritePipe());
    again.send("ok");
    EXPECT_EQ(rig.readUntil(2), "ok");
}

} // namespace
