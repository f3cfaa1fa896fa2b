// End to end: the main window on the serial link to the virtual printer's
// pseudo-terminal; a click on each cycle button and the printer's recording.
#include "expected_stream.h"
#include "link/serial_transport.h"
#include "shell/shell_rig.h"
#include "sim/virtual_printer.h"
#include "slips/ui/cycle_buttons.h"
#include "stream_decoder.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

namespace zel::slips {
namespace {

using namespace std::chrono_literals;

// How long expectRecorded waits, on the real clock, for the printer to record the expected number
// of bytes.
constexpr Milliseconds patience{10000};
// Port number the link opens; the constructor points deviceVariable at the printer's
// pseudo-terminal before opening it.
constexpr int comPort = 7;

// The printer answers at once, so the job's waits end on its answers and the
// real clock costs no more than the exchange.
struct ProgramOnSerialPrinter
{
    // Saves the variable's old value for the destructor, then sets the variable, the port and the
    // serial-only choice, and opens the link, all before the buttons are attached.
    explicit ProgramOnSerialPrinter(sim::VirtualPrinter &printer) : savedDevice(qgetenv(deviceVariable))
    {
        qputenv(deviceVariable, QByteArray::fromStdString(printer.pseudoTerminalPath()));
        defs.connection.lCommPort = comPort;
        defs.iClampDelay = 5;
        chooser.pick(CommMode::SerialOnly);
        link.OpenComm();
        attachCycleButtons(window);
    }
    // Closes the link before restoring the variable, undoing the constructor in reverse order.
    ~ProgramOnSerialPrinter()
    {
        link.CloseComm();
        qputenv(deviceVariable, savedDevice);
    }

    void click(const char *name)
    {
        QAbstractButton *button = window.findChild<QAbstractButton *>(name);
        ASSERT_NE(button, nullptr) << name;
        button->setEnabled(true);
        button->click();
    }

    static constexpr const char *deviceVariable = "ZELDEMO_COM7";
    QByteArray savedDevice;
    zel::testing::TemporaryConfigHome configHome;
    GlobalDefs defs;
    SteadyClock clock;
    QtEventPump pump;
    zel::testing::ScriptedPrompter prompter;
    zel::testing::RecordingProgramControl program;
    zel::testing::ScriptedCommModeChooser chooser;
    BusyState busy;
    SerialTransport serial;
    zel::testing::FakeTransport tcp;
    zel::testing::FakeTransport usb;
    SettingsStore store;
    // The link and the window take references to members declared above them, which declaration
    // order builds first; moving these members higher would hand them members not yet built.
    PrinterLink link{defs.iCommMode, defs.connection,
                     LinkServices{clock, pump, prompter, program, chooser, busy},
                     LinkTransports{serial, tcp, usb}};
    // The window's clock is a fixed moment, so any date it prints is the same on every run.
    DemoMain window{DemoMainServices{
        {defs, link, prompter, program, busy, [] { return LocalDateTime{2026, 3, 7, 12, 0, 0}; }},
        tcp,
        store}};
};

sim::VirtualPrinter startedPrinter(std::string_view rules)
{
    sim::PrinterOptions options;
    options.tcp = false;
    options.pseudoTerminal = true;
    // Only the pseudo-terminal is served, and the printer stops after 60 s.
    options.stopAfter = 60s;
    const std::vector<sim::Rule> first = sim::parseRules(rules);
    // The test's rules go ahead of any rules the options already hold; the printer comes back
    // unstarted, and each test calls start().
    options.rules.insert(options.rules.begin(), first.begin(), first.end());
    return sim::VirtualPrinter(options);
}

void expectRecorded(sim::VirtualPrinter &printer, const char *file, const sim::NotationVariables &variables)
{
    const auto expected = test::loadExpectedStream(std::string(ZEL_EXPECTED_DIR "/") + file, variables);
    // Waits for as many bytes as the expected stream holds, then compares them and also checks
    // that the whole recording decodes.
    ASSERT_TRUE(printer.waitForReceived(expected.bytes().size(), patience));
    const Bytes received = printer.received();
    const auto result = test::compareStream(expected, received);
    EXPECT_TRUE(result) << result.report;
    const test::DecodedStream decoded = test::decodeStream(received);
    EXPECT_TRUE(decoded.ok()) << decoded.error;
}

TEST(CyclesOnTheVirtualPrinter, ReadFlipPrintWithTheStandardMicrLine)
{
    sim::VirtualPrinter printer = startedPrinter("");
    printer.start();
    ProgramOnSerialPrinter program(printer);
    program.defs.sModelName = "K310";
    program.defs.bModelK310 = true;
    // Cleared after the link opens, so only the bytes the click sends are compared.
    printer.clearRecording();

    program.click("CmdFullCycle");
    // With empty rules the printer sends its own standard MICR line, which is what LINE holds
    // here.
    expectRecorded(printer, "flip-cycle-k310.txt",
                   {{"MAKER", "Zel" + hex("0A 0A")},
                    {"N", byte(0x12)},
                    {"LINE", ")021000021) 1234567890( 0101" + hex("0D")}});
    EXPECT_TRUE(program.prompter.shown.empty());
    EXPECT_FALSE(program.busy.busy());
}

TEST(CyclesOnTheVirtualPrinter, FrankBackOfCheckPollsUntilBitSixClears)
{
    // The status request is answered 00, then 40, then 00, and the expected stream polls once with
    // bit six set.
    sim::VirtualPrinter printer = startedPrinter("on 1B 76 send 00 | send 40 | send 00");
    printer.start();
    ProgramOnSerialPrinter program(printer);
    program.defs.sModelName = "L410";
    program.defs.bModelL410 = true;
    printer.clearRecording();

    program.click("cmdCheckFrank");
    expectRecorded(printer, "frank-l410-bit-six-once.txt", {{"CLAMP", byte(5)}});
    EXPECT_TRUE(program.prompter.shown.empty());
    EXPECT_FALSE(program.busy.busy());
}

} // namespace
} // namespace zel::slips
