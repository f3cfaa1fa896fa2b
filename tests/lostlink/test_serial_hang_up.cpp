// The serial port when its device hangs up (the printer's end of the
// pseudo-terminal closes), idle and while a job transmits: the port closes
// itself within a second, so nothing keeps watching a device that only
// reports its hang-up; the job ends with one box; every later Transmit says
// the connection is lost; Comm Setup opens the device again once it is back.
#include "link/link_error.h"
#include "link/printer_link.h"
#include "link/serial_transport.h"
#include "shell/job_frame.h"
#include "shell/print_message.h"
#include "sim/virtual_printer.h"
#include "support/fake_transport.h"
#include "support/link_fakes.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

using namespace std::chrono_literals;

sim::PrinterOptions serialPrinter()
{
    sim::PrinterOptions options;
    options.tcp = false;
    options.pseudoTerminal = true;
    options.rules = sim::parseRules("on 1B 76 send 00");
    options.stopAfter = 60s;
    return options;
}

// The link on the printer's serial line as "Com 8", in real time.
struct HangUpRig
{
    HangUpRig()
    {
        printer.start();
        settings.lCommPort = 8;
        commSetup();
    }

    void commSetup()
    {
        qputenv("ZELDEMO_COM8", QByteArray::fromStdString(printer.pseudoTerminalPath()));
        chooser.pick(CommMode::SerialOnly);
        link.OpenComm();
    }

    bool portEndsWithin(Milliseconds limit)
    {
        return testing::waitUntil(
            pump, [this] { return !serial.Comm1().PortOpen(); }, limit);
    }

    // Sends the paper status request and waits for the printer's answer.
    bool answers()
    {
        link.PurgeInComm();
        link.Transmit(hex("1B 76"));
        return testing::waitUntil(
            pump, [this] { return link.InputDataLen() == 1; }, 5000ms);
    }

    sim::VirtualPrinter printer{serialPrinter()};
    SteadyClock clock;
    QtEventPump pump;
    testing::ScriptedPrompter prompter;
    testing::FakeProgramControl program;
    testing::ScriptedCommModeChooser chooser;
    BusyState busy;
    CommMode iCommMode = CommMode::SerialOnly;
    ConnectionSettings settings;
    SerialTransport serial;
    testing::FakeTransport tcp;
    testing::FakeTransport usb;
    PrinterLink link{iCommMode, settings, LinkServices{clock, pump, prompter, program, chooser, busy},
                     LinkTransports{serial, tcp, usb}};
    PrintMessage box{busy, [this] { link.letEventsRun(); }};
};

TEST(SerialHangUp, AnIdlePortEndsAtOnceAndOpensAgainOnceTheDeviceIsBack)
{
    HangUpRig rig;
    ASSERT_TRUE(rig.answers());
    EXPECT_TRUE(rig.link.bPortOpen());

    rig.printer.hangUpSerial();
    ASSERT_TRUE(rig.portEndsWithin(1000ms)) << "the hung-up port is still watched";
    ASSERT_TRUE(rig.link.lostConnection());
    EXPECT_FALSE(rig.link.bPortOpen());
    EXPECT_FALSE(rig.link.CommIsBusy());
    EXPECT_EQ(rig.link.InputDataLen(), 0);
    EXPECT_THROW(rig.link.Transmit(hex("1B 40")), ConnectionLost);
    EXPECT_THROW(rig.link.Transmit(hex("1B 40")), ConnectionLost) << "the port stays failed";

    rig.printer.reopenSerial();
    rig.commSetup();
    EXPECT_TRUE(rig.prompter.shown.empty());
    EXPECT_FALSE(rig.link.lostConnection());
    EXPECT_TRUE(rig.link.bPortOpen());
    EXPECT_TRUE(rig.answers());
}

TEST(SerialHangUp, AJobTransmittingWhenTheDeviceHangsUpEndsWithOneBox)
{
    HangUpRig rig;
    rig.prompter.answers.push_back(MessageAnswer::Ok);
    int linesSent = 0;
    runPrintJob(rig.box, rig.prompter, [&] {
        rig.link.Transmit(hex("1B 40"));
        rig.printer.hangUpSerial();
        for (; linesSent < 50; ++linesSent)
            rig.link.Transmit(Bytes("A line of the document") + "\n");
    });
    EXPECT_LT(linesSent, 50) << "the job wrote on into a hung-up device";
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    const std::optional<std::string> lost = rig.link.lostConnection();
    ASSERT_TRUE(lost);
    EXPECT_EQ(rig.prompter.shown[0], connectionLostMessage(*lost, AfterLoss::CommSetupConnects));
    EXPECT_EQ(rig.prompter.shown[0].text.rfind("The connection to the printer was lost.\n", 0), 0u);
    EXPECT_EQ(rig.prompter.shown[0].title, "Printer Link Error");
    EXPECT_FALSE(rig.busy.busy());
    EXPECT_FALSE(rig.box.boxShown());
    EXPECT_FALSE(rig.serial.Comm1().PortOpen());
    EXPECT_THROW(rig.link.Transmit(hex("1B 40")), ConnectionLost);

    rig.printer.reopenSerial();
    rig.commSetup();
    EXPECT_TRUE(rig.answers());
}

} // namespace
} // namespace zel
