// Comm mode 4 end to end: the main window starts up over the USB port
// control, created by class id from the built library, against the virtual
// printer's fake USB printer node.
#include "com/apartment.h"
#include "com/message_box.h"
#include "link/com_host.h"
#include "link/event_pump.h"
#include "link/program_link.h"
#include "shell/busy_state.h"
#include "shell/demo_main.h"
#include "shell/global_defs.h"
#include "shell/settings_store.h"
#include "support/link_fakes.h"
#include "usbctl/usb_printer_fixture.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <algorithm>
#include <gtest/gtest.h>
#include <system_error>

namespace {

using namespace zel;
using namespace zel::testing;
using zel::test::PrinterOnFakeNode;
using zel::test::ScopedEnvironment;

// Answers OK to every box and keeps them, also those the control shows from
// its reader.
struct AnsweringPrompter final : Prompter
{
    MessageAnswer show(const Message &message) override
    {
        shown.push_back(message);
        return MessageAnswer::Ok;
    }
    std::vector<Message> shown;
};

// With neither a runtime folder nor a temporary folder, the places where the
// control keeps its lock files, while the object lives.
struct WithoutTemporaryFolders
{
    ScopedEnvironment runtime{"XDG_RUNTIME_DIR", std::nullopt};
    ScopedEnvironment temporary{"TMPDIR", QString("/nonexistent")};
};

// The program's composition over all its links, the printer on a fake node
// under a temporary root named by the control's "DeviceRoot" setting, on TCP
// and on a pseudo-terminal standing in for Com 1.
struct ProgramRig : PrinterOnFakeNode
{
    // withoutTemporaryFolders: from the control's creation on, after the rig's own folders are made.
    explicit ProgramRig(CommMode mode, bool withoutTemporaryFolders = false)
        : PrinterOnFakeNode(sim::parseRules(R"(on 1D 49 40 A3 send A3 "2.47B")"), true),
          hostile(withoutTemporaryFolders ? std::make_unique<WithoutTemporaryFolders>() : nullptr)
    {
        QDir().mkpath(configHome.path() + "/Zel/Demos");
        QFile file(configHome.path() + "/Zel/Demos/K360Demo.ini");
        file.open(QIODevice::WriteOnly);
        file.write("[Communications]\nIPAddress=127.0.0.1\nPort=" + QByteArray::number(printer->tcpPort()) +
                   "\n");
        chooser.pick(mode);
    }

    ~ProgramRig()
    {
        com::setMessageBoxHandler({});
        com::leaveApartment();
    }

    ScopedEnvironment com1{"ZELDEMO_COM1", QString::fromStdString(printer->pseudoTerminalPath())};
    GlobalDefs defs;
    SteadyClock clock;
    QtEventPump pump;
    AnsweringPrompter prompter;
    FakeProgramControl program;
    ScriptedCommModeChooser chooser;
    BusyState busy;
    SettingsStore store;
    std::unique_ptr<WithoutTemporaryFolders> hostile;
    std::unique_ptr<UsbDispatchControl> usb1 = hostUsb1(prompter);
    ProgramLink programLink{defs.iCommMode, defs.connection,
                            LinkServices{clock, pump, prompter, program, chooser, busy}, *usb1};
    PrinterLink &link = programLink.link();
    DemoMain window{DemoMainServices{
        {defs, link, prompter, program, busy, [] { return LocalDateTime{2026, 3, 7, 23, 59, 59}; }},
        programLink.tcp(),
        store}};
};

struct Mode4Rig : ProgramRig
{
    Mode4Rig() : ProgramRig(CommMode::Usb) {}
};

TEST(Mode4, StartUpInitialisesThePrinterAndShowsItsFirmware)
{
    Mode4Rig rig;
    rig.window.startUp();
    EXPECT_TRUE(rig.usb1->PortOpen());
    EXPECT_EQ(rig.printer->received(), hex("1B 40 1D 49 40 A3"));
    EXPECT_EQ(rig.window.statusPanels().panelText(5), "FW v2.47");
    EXPECT_TRUE(rig.prompter.shown.empty());
    rig.usb1->setPortOpen(false);
}

TEST(Mode4, EveryByteOfALongAnswerArrivesWhileTheProgramDrainsSlowly)
{
    Mode4Rig rig;
    rig.window.startUp();
    ASSERT_EQ(rig.window.statusPanels().panelText(5), "FW v2.47");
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

TEST(Mode4, AControlCallThatFailsInAJobGivesOneBoxAndTheNextJobRuns)
{
    Mode4Rig rig;
    rig.window.startUp();
    ASSERT_EQ(rig.window.statusPanels().panelText(5), "FW v2.47");
    rig.printer->setRules(sim::standardRules()); // every query of the report answered
    rig.printer->clearRecording();
    auto *remoteDiag = rig.window.findChild<QPushButton *>("cmdRemoteDiag");
    ASSERT_NE(remoteDiag, nullptr);

    rig.usb1->setPortOpen(false); // the control's Output now fails: its port is not open
    remoteDiag->click();
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_EQ(rig.prompter.shown[0].title, "Printer Link Error");
    EXPECT_FALSE(rig.busy.busy());
    EXPECT_TRUE(rig.printer->received().empty());

    rig.usb1->setPortOpen(true);
    remoteDiag->click();
    EXPECT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_TRUE(rig.printer->waitForReceived(5, Milliseconds(10000)));
    EXPECT_EQ(rig.printer->received().substr(0, 5), hex("1B 40 1B 63 30"));
    rig.usb1->setPortOpen(false);
}

TEST(HostileStart, WithoutTemporaryFoldersTheControlShowsItsBoxAndEveryModeStarts)
{
    const struct
    {
        CommMode mode;
        const char *firmware; // what the status bar shows
    } cases[] = {
        {CommMode::SerialOnly, "FW v2.47"},
        {CommMode::Ethernet, "FW v2.47"},
        {CommMode::Usb, "FW vImag"}, // from the query's time-out text: the USB pipes cannot be used
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        ProgramRig rig(c.mode, true);
        ASSERT_NE(rig.usb1->dispatch(), nullptr) << "the control was created";
        ASSERT_FALSE(rig.prompter.shown.empty());
        EXPECT_EQ(rig.prompter.shown[0].title, "KvUsb - CUsbPort");
        EXPECT_EQ(rig.prompter.shown[0].text, std::system_category().message(ENOENT));
        rig.window.startUp();
        EXPECT_EQ(rig.window.statusPanels().panelText(5), c.firmware);
        if (c.mode == CommMode::Usb) {
            EXPECT_TRUE(std::any_of(rig.prompter.shown.begin(), rig.prompter.shown.end(),
                                    [](const Message &box) { return box.title == "KvUsb - Write #1"; }));
            rig.usb1->setPortOpen(false);
        } else {
            EXPECT_EQ(rig.prompter.shown.size(), 1u);
        }
    }
}

} // namespace
