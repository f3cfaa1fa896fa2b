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
#include <fstream>
#include <gtest/gtest.h>
#include <system_error>

namespace {

using namespace zel;
using namespace zel::testing;
using zel::test::PrinterOnFakeNode;
using zel::test::ScopedEnvironment;

// Answers OK to every box (Cancel where cancels says so) and keeps them,
// also those the control shows from its reader.
struct AnsweringPrompter final : Prompter
{
    MessageAnswer show(const Message &message) override
    {
        shown.push_back(message);
        return cancels && cancels(message) ? MessageAnswer::Cancel : MessageAnswer::Ok;
    }
    std::vector<Message> shown;
    std::function<bool(const Message &)> cancels;
};

// With neither a runtime folder nor a temporary folder, the places where the
// control keeps its lock files, while the object lives.
struct WithoutTemporaryFolders
{
    ScopedEnvironment runtime{"XDG_RUNTIME_DIR", std::nullopt};
    ScopedEnvironment temporary{"TMPDIR", QString("/nonexistent")};
};

// How the USB control stands in the registry when the program creates it.
enum class UsbRegistration { Registered, NotRegistered, LibraryMissing, HiveMalformed, HiveNotAFile };

// The printer fixture registers the control; this takes the registration
// back, points it at a library that is not there, adds a line without its
// type to the classes hive, or puts a folder in the classes hive's place.
bool changeRegistration(PrinterOnFakeNode &rig, UsbRegistration registration)
{
    if (registration == UsbRegistration::NotRegistered) {
        const auto removed = zel::test::runProcess(PrinterOnFakeNode::quoted(ZEL_REGSVR) + " -u " +
                                                   PrinterOnFakeNode::quoted(ZEL_USB_LIBRARY));
        EXPECT_EQ(removed.exitCode, 0) << removed.output;
    }
    if (registration == UsbRegistration::LibraryMissing)
        registry::Registry(rig.hive.folder())
            .setValue(registry::Root::ClassesRoot,
                      "CLSID\\{BE8F8F0D-7214-11D6-A9FB-00D0B7A01BA4}\\InprocServer32", "",
                      registry::Value::string(rig.printerRoot.path().toStdString() + "/libZelUsb.so"));
    if (registration == UsbRegistration::HiveMalformed)
        std::ofstream(rig.hive.folder() / "classes.reg", std::ios::app) << "Stray=1\n";
    if (registration == UsbRegistration::HiveNotAFile) {
        std::filesystem::remove(rig.hive.folder() / "classes.reg");
        std::filesystem::create_directory(rig.hive.folder() / "classes.reg");
    }
    return registration == UsbRegistration::Registered;
}

// The program's composition over all its links, the printer on a fake node
// under a temporary root named by the control's "DeviceRoot" setting, on TCP
// and on a pseudo-terminal standing in for Com 1.
struct ProgramRig : PrinterOnFakeNode
{
    // withoutTemporaryFolders: from the control's creation on, after the rig's own folders are made.
    explicit ProgramRig(CommMode mode, bool withoutTemporaryFolders = false,
                        UsbRegistration registration = UsbRegistration::Registered)
        : PrinterOnFakeNode(sim::parseRules(R"(on 1D 49 40 A3 send A3 "2.47B")"), true),
          hostile(withoutTemporaryFolders ? std::make_unique<WithoutTemporaryFolders>() : nullptr),
          registered(changeRegistration(*this, registration))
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
    bool registered;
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

// The line a hive's text ends with.
int lastLineOf(const std::filesystem::path &hive)
{
    std::ifstream file(hive);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The advice to register names the tool and the library this build made, as
// a command line that registers the control when typed.
void expectRegistrationCommandThatWorks(const std::string &text)
{
    const std::string advice =
        "\nRegister it with the registration tool, giving the absolute path of its library:\n";
    const std::string end = "\nthen start the program again.";
    const std::size_t start = text.find(advice);
    ASSERT_NE(start, std::string::npos) << text;
    ASSERT_TRUE(text.ends_with(end)) << text;
    const std::string command =
        text.substr(start + advice.size(), text.size() - end.size() - start - advice.size());
    EXPECT_EQ(zel::test::shellWords(command), (std::vector<std::string>{ZEL_REGSVR, ZEL_USB_LIBRARY}));
    const auto registered = zel::test::runProcess(command);
    ASSERT_EQ(registered.exitCode, 0) << registered.output;
    EXPECT_NE(UsbDispatchControl::createByClassId()->dispatch(), nullptr) << "registered by " << command;
}

TEST(Mode4, WithoutAControlUsbModeSaysWhyOnceThenGivesItsFailureBox)
{
    // Checked by running the command the box names.
    const std::string registerAgain = "(the registration command)";
    const struct
    {
        UsbRegistration registration;
        const char *reason;
        std::string advice; // how the box ends; for a malformed line, made below from the hive
    } cases[] = {
        {UsbRegistration::NotRegistered, "could not be created: it is not registered.", registerAgain},
        {UsbRegistration::LibraryMissing, "could not be created: its library could not be loaded (",
         registerAgain},
        {UsbRegistration::HiveMalformed,
         "could not be created: the registry could not be read (registry: ",
         {}},
        {UsbRegistration::HiveNotAFile, "could not be created: the registry could not be read (registry: ",
         "\nMake the registry folder and its files readable again, then start the program again."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        ProgramRig rig(CommMode::Usb, false, c.registration);
        ASSERT_EQ(rig.usb1->dispatch(), nullptr);
        int failureBoxes = 0; // OK to the first, which retries; Cancel to the second
        rig.prompter.cancels = [&](const Message &box) {
            return box == usbFailureMessage() && ++failureBoxes == 2;
        };
        EXPECT_THROW(rig.window.startUp(), ProgramEnded);
        ASSERT_EQ(rig.prompter.shown.size(), 3u);
        const Message &why = rig.prompter.shown[0];
        EXPECT_EQ(why.title, "USB Control Not Available");
        EXPECT_NE(why.text.find(c.reason), std::string::npos) << why.text;
        std::string advice = c.advice;
        if (c.registration == UsbRegistration::HiveMalformed) {
            const std::filesystem::path hive = rig.hive.folder() / "classes.reg";
            const std::string line = std::to_string(lastLineOf(hive));
            EXPECT_NE(why.text.find("classes.reg: value without type on line " + line + ")."),
                      std::string::npos)
                << why.text;
            advice =
                "\nMend or remove line " + line + " of " + hive.string() + ", then start the program again.";
        }
        if (advice == registerAgain)
            expectRegistrationCommandThatWorks(why.text);
        else
            EXPECT_TRUE(why.text.ends_with(advice)) << why.text;
        EXPECT_EQ(why.buttons, MessageButtons::Ok);
        EXPECT_EQ(rig.prompter.shown[1], usbFailureMessage());
        EXPECT_EQ(rig.prompter.shown[2], usbFailureMessage()) << "the reason is not shown again";
        EXPECT_EQ(rig.program.endCalls, 1);
    }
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
