// Start-up and shut-down against the virtual printer, over TCP on loopback
// and over a pseudo-terminal standing in for a serial port.
#include "link/serial_transport.h"
#include "link/tcp_client.h"
#include "shell_rig.h"
#include "sim/virtual_printer.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using namespace zel::testing;
using zel::CommMode;
using zel::hex;
using zel::sim::Answer;
using zel::sim::PrinterEvent;
using zel::sim::VirtualPrinter;

// Ten seconds of real time for the virtual printer to receive bytes or report an event.
constexpr zel::Milliseconds patience{10000};

// The printer listens either on TCP or on a pseudo-terminal. The answer to the firmware query goes
// at the front of its rules.
zel::sim::PrinterOptions printerOptions(bool pseudoTerminal)
{
    zel::sim::PrinterOptions options;
    options.tcp = !pseudoTerminal;
    options.pseudoTerminal = pseudoTerminal;
    options.rules.insert(options.rules.begin(),
                         zel::sim::Rule{hex("1D 49 40 A3"), {Answer::bytes(hex("5F 32 2E 34 31 00"))}});
    return options;
}

// The program's real link and transports, the window, and the settings
// store seeded with `settingsLines`.
struct ProgramOnPrinter
{
    // The file is written in the constructor body, which runs after every member, the store and
    // window included, has been built. It is therefore read only later, when startUp runs.
    ProgramOnPrinter(const QByteArray &settingsLines, zel::ProgramControl &programControl)
        : program(programControl)
    {
        QDir().mkpath(configHome.path() + "/Zel/Demos");
        QFile file(configHome.path() + "/Zel/Demos/K360Demo.ini");
        file.open(QIODevice::WriteOnly);
        file.write("[Communications]\n" + settingsLines);
    }

    // Declared first, so the config home exists before the members that use it are built and is
    // removed only after they are gone.
    TemporaryConfigHome configHome;
    zel::GlobalDefs defs;
    zel::SteadyClock clock;
    zel::QtEventPump pump;
    ScriptedPrompter prompter;
    // A reference to the test's own control, so the test can count end calls after the window ends
    // the program.
    zel::ProgramControl &program;
    ScriptedCommModeChooser chooser;
    zel::BusyState busy;
    zel::SerialTransport serial;
    zel::TcpClient tcp{clock, pump, prompter};
    FakeTransport usb;
    zel::SettingsStore store;
    // Members are built in declaration order, so the link is built only after defs, the services
    // and the three transports it takes.
    zel::PrinterLink link{defs.iCommMode, defs.connection,
                          zel::LinkServices{clock, pump, prompter, program, chooser, busy},
                          zel::LinkTransports{serial, tcp, usb}};
    zel::DemoMain window{
        zel::DemoMainServices{{defs, link, prompter, program, busy, zel::currentLocalDateTime}, tcp, store}};
};

// Seeds the settings with the loopback address and the port the printer listens on, so the program
// connects to it.
QByteArray portLine(const VirtualPrinter &printer)
{
    return "IPAddress=127.0.0.1\nPort=" + QByteArray::number(printer.tcpPort()) + "\n";
}

TEST(StartUpOnThePrinter, OverTcpSendsInitAndQueryShowsTheVersionAndExitClosesTheConnection)
{
    VirtualPrinter printer(printerOptions(false));
    printer.start();
    RecordingProgramControl program;
    ProgramOnPrinter rig(portLine(printer), program);
    rig.chooser.pick(CommMode::Ethernet);

    rig.window.startUp();
    // Six bytes are the initialise and the query together.
    ASSERT_TRUE(printer.waitForReceived(6, patience));
    EXPECT_EQ(zel::toHex(printer.received()), "1B 40 1D 49 40 A3");
    EXPECT_EQ(rig.window.statusPanels().panelText(5), "FW v2.41");
    EXPECT_EQ(rig.window.windowTitle(), "K360 Demo");

    rig.window.show();
    rig.window.findChild<QPushButton *>("cmdExit")->click();
    // After Exit the printer sees its peer close the connection.
    EXPECT_TRUE(printer.waitForEvent(PrinterEvent::Kind::PeerClosed, patience));
    EXPECT_EQ(program.endCalls, 1);
    EXPECT_EQ(zel::toHex(printer.received()), "1B 40 1D 49 40 A3") << "something was sent after the query";
}

TEST(StartUpOnThePrinter, OverAPseudoTerminalSendsTheSameAndExitClosesThePort)
{
    VirtualPrinter printer(printerOptions(true));
    printer.start();
    // Points ZELDEMO_COM3 at the printer's pseudo-terminal for COM port 3; the old value is put
    // back at the end.
    const QByteArray savedCom3 = qgetenv("ZELDEMO_COM3");
    qputenv("ZELDEMO_COM3", QByteArray::fromStdString(printer.pseudoTerminalPath()));
    RecordingProgramControl program;
    ProgramOnPrinter rig("CommPort=3\n", program);
    rig.chooser.pick(CommMode::SerialOnly);

    rig.window.startUp();
    ASSERT_TRUE(printer.waitForReceived(6, patience));
    EXPECT_EQ(zel::toHex(printer.received()), "1B 40 1D 49 40 A3");
    EXPECT_EQ(rig.window.statusPanels().panelText(5), "FW v2.41");
    EXPECT_TRUE(rig.serial.PortOpen());

    rig.window.show();
    rig.window.findChild<QPushButton *>("cmdExit")->click();
    EXPECT_FALSE(rig.serial.PortOpen());
    EXPECT_EQ(program.endCalls, 1);
    qputenv("ZELDEMO_COM3", savedCom3);
}

TEST(StartUpOnThePrinter, CancelInTheConnectionFailureBoxEndsTheProgramWithNothingSent)
{
    VirtualPrinter printer(printerOptions(false));
    printer.start();
    // A refusing printer turns the connection down, so opening the TCP link fails.
    printer.setRefusing(true);
    FakeProgramControl program;
    ProgramOnPrinter rig(portLine(printer), program);
    rig.chooser.pick(CommMode::Ethernet);
    rig.prompter.answers = {zel::MessageAnswer::Cancel};

    EXPECT_THROW(rig.window.startUp(), ProgramEnded);
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_EQ(rig.prompter.shown[0].title, "Serial Port Error");
    // Refusing is switched off before the checks. The printer must have recorded no connection and
    // received no bytes.
    printer.setRefusing(false);
    EXPECT_TRUE(printer.received().empty());
    EXPECT_FALSE(printer.recording().has(PrinterEvent::Kind::Connected));
}

} // namespace
