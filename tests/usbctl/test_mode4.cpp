// Comm mode 4 end to end: the main window starts up over the USB port
// control, created by class id from the built library, against the virtual
// printer's fake USB printer node.
#include "com/apartment.h"
#include "com/message_box.h"
#include "link/event_pump.h"
#include "link/com_host.h"
#include "link/program_link.h"
#include "registry/registry.h"
#include "shell/busy_state.h"
#include "shell/demo_main.h"
#include "shell/global_defs.h"
#include "shell/settings_store.h"
#include "sim/virtual_printer.h"
#include "support/link_fakes.h"
#include "temporary_registry.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace zel;
using namespace zel::testing;
using zel::test::TemporaryRegistry;

std::string quoted(const std::string &text)
{
    return "'" + text + "'";
}

// Points an environment variable at a value for the object's lifetime.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const QString &value) : name_(name), saved_(qgetenv(name))
    {
        qputenv(name, value.toLocal8Bit());
    }
    ~ScopedEnvironment() { qputenv(name_, saved_); }

private:
    const char *name_;
    QByteArray saved_;
};

// The registered control, its settings and the printer, made before the
// program's parts below create the control.
struct PrinterOnFakeNode
{
    PrinterOnFakeNode()
    {
        const auto registered = test::runProcess(quoted(ZEL_REGSVR) + " " + quoted(ZEL_USB_LIBRARY));
        EXPECT_EQ(registered.exitCode, 0) << registered.output;
        registry::Registry(hive.folder())
            .setValue(registry::Root::CurrentUser, "Software\\Quelto\\KvUsb", "DeviceRoot",
                      registry::Value::string(printerRoot.path().toStdString()));
        sim::PrinterOptions options;
        options.tcp = false;
        options.usbRoot = printerRoot.path().toStdString();
        options.rules = sim::parseRules(R"(on 1D 49 40 A3 send A3 "2.47B")");
        printer = std::make_unique<sim::VirtualPrinter>(options);
        printer->start();
    }

    TemporaryRegistry hive;
    QTemporaryDir configHome;
    ScopedEnvironment configVariable{"XDG_CONFIG_HOME", configHome.path()};
    QTemporaryDir runtimeHome; // the named mutexes' lock files
    ScopedEnvironment runtimeVariable{"XDG_RUNTIME_DIR", runtimeHome.path()};
    QTemporaryDir printerRoot;
    std::unique_ptr<sim::VirtualPrinter> printer;
};

// The program's composition for mode 4, with the printer on a fake node
// under a temporary root named by the control's "DeviceRoot" setting.
struct Mode4Rig : PrinterOnFakeNode
{
    Mode4Rig() { chooser.pick(CommMode::Usb); }

    ~Mode4Rig()
    {
        com::setMessageBoxHandler({});
        com::leaveApartment();
    }

    GlobalDefs defs;
    SteadyClock clock;
    QtEventPump pump;
    ScriptedPrompter prompter;
    FakeProgramControl program;
    ScriptedCommModeChooser chooser;
    BusyState busy;
    SettingsStore store;
    std::unique_ptr<UsbDispatchControl> usb1 = hostUsb1(prompter);
    ProgramLink programLink{defs.iCommMode, defs.connection,
                            LinkServices{clock, pump, prompter, program, chooser, busy}, *usb1};
    PrinterLink &link = programLink.link();
    DemoMain window{DemoMainServices{defs, link, programLink.tcp(), store, prompter, program, busy,
                                     [] { return LocalDateTime{2026, 3, 7, 23, 59, 59}; }}};
};

TEST(Mode4, StartUpInitialisesThePrinterAndShowsItsFirmware)
{
    Mode4Rig rig;
    rig.window.startUp();
    EXPECT_TRUE(rig.usb1->PortOpen());
    EXPECT_EQ(rig.printer->received(), hex("1B 40 1D 49 40 A3"));
    EXPECT_EQ(rig.window.panelText(5), "FW v2.47");
    EXPECT_TRUE(rig.prompter.shown.empty());
    rig.usb1->setPortOpen(false);
}

TEST(Mode4, EveryByteOfALongAnswerArrivesWhileTheProgramDrainsSlowly)
{
    Mode4Rig rig;
    rig.window.startUp();
    ASSERT_EQ(rig.window.panelText(5), "FW v2.47");
    constexpr std::size_t imageSize = 635904;
    Bytes image(imageSize, '\0');
    for (std::size_t i = 0; i < imageSize; ++i)
        image[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    rig.printer->send(image);

    Bytes received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (received.size() < imageSize && std::chrono::steady_clock::now() < deadline) {
        const std::int32_t waiting = rig.link.InputDataLen();
        EXPECT_LE(waiting, 32767) << "a count of the 16-bit interface";
        if (waiting > 0) {
            std::int16_t count = static_cast<std::int16_t>(waiting);
            received += rig.link.ReadData(count);
        }
        rig.pump.waitForEvents(Milliseconds(50));
    }
    ASSERT_EQ(received.size(), imageSize);
    EXPECT_TRUE(received == image);
    rig.usb1->setPortOpen(false);
}

} // namespace
