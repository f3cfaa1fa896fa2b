// The serial link against a pseudo-terminal that plays the printer.
#include "link/link_error.h"
#include "link/printer_link.h"
#include "link/serial_transport.h"
#include "support/fake_transport.h"
#include "support/link_fakes.h"
#include "support/pseudo_terminal.h"
#include "support/real_time_services.h"
#include "support/wait_until.h"

#include <QTimer>
#include <QtGlobal>
#include <gtest/gtest.h>
#include <termios.h>

namespace zel {
namespace {

using namespace std::chrono_literals;
using testing::ProgramEnded;
using testing::PseudoTerminal;
using testing::waitUntil;

// A link whose serial slot is the real serial port; "Com 3" is the
// pseudo-terminal, "Com 4" a device that does not exist.
struct SerialRig : testing::RealTimeServices
{
    // Points COM3 at the pseudo-terminal and COM4 at a path that does not exist, through the
    // environment variables that serialDevicePath reads, then selects port 3. The printer member
    // is already built when this body runs, so its device path is available here.
    SerialRig()
    {
        qputenv("ZELDEMO_COM3", QByteArray::fromStdString(printer.devicePath()));
        qputenv("ZELDEMO_COM4", "/nonexistent/zel-test-tty");
        settings.lCommPort = 3;
    }

    // Pumps events for up to 5 s until the link stops reporting busy, then reads up to count bytes
    // from the printer's side with its own 5 s limit. A busy wait that times out fails the test,
    // but the read still happens.
    Bytes everythingSent(std::size_t count)
    {
        EXPECT_TRUE(waitUntil(
            pump, [&] { return !link.CommIsBusy(); }, 5000ms));
        return printer.receive(count, 5000ms);
    }

    PseudoTerminal printer;
    SerialTransport serial;
    testing::FakeTransport tcp;
    testing::FakeTransport usb;
    CommMode iCommMode = CommMode::SerialOnly;
    ConnectionSettings settings;
    // Members are built in declaration order, so the pseudo-terminal, the three transports, the
    // mode and the settings all exist before the link is given references to them.
    PrinterLink link{iCommMode, settings, services(), LinkTransports{serial, tcp, usb}};
};

// Returns bytes 0 to 255 in order. With withoutFlowControl it leaves out 0x11 and 0x13, so the
// result is 254 bytes long. The answer test waits for exactly that count.
Bytes allByteValues(bool withoutFlowControl = false)
{
    Bytes values;
    for (int value = 0; value < 256; ++value)
        if (!withoutFlowControl || (value != 0x11 && value != 0x13))
            values += static_cast<char>(value);
    return values;
}

TEST(SerialSettingsText, NumbersGetOneLeadingBlank)
{
    EXPECT_EQ(serialSettingsText(ConnectionSettings{}), " 115200,n, 8, 1");
    ConnectionSettings other;
    other.lBaudRate = 9600;
    other.sParity = "e";
    other.lDataBits = 7;
    other.dStopBits = 1.5;
    EXPECT_EQ(serialSettingsText(other), " 9600,e, 7, 1.5");
    other.lBaudRate = 0;
    other.sParity = "o";
    other.lDataBits = 5;
    other.dStopBits = 2.0;
    EXPECT_EQ(serialSettingsText(other), " 0,o, 5, 2");
}

// Without the variable, COM n maps to ttyS(n-1), so 12 gives ttyS11. The variable is unset again
// at the end, so later tests see the default mapping.
TEST(SerialDevicePath, ComNIsTtySNMinusOneUnlessTheEnvironmentNamesADevice)
{
    qunsetenv("ZELDEMO_COM12");
    EXPECT_EQ(serialDevicePath(12), "/dev/ttyS11");
    qputenv("ZELDEMO_COM12", "/dev/ttyUSB0");
    EXPECT_EQ(serialDevicePath(12), "/dev/ttyUSB0");
    qunsetenv("ZELDEMO_COM12");
}

// The attributes are read through the controller descriptor. Expected: 115200 baud, 8 data bits,
// no parity, one stop bit, RTS/CTS together with XON/XOFF on, no output processing, no canonical
// mode, echo or signals, and no CR/LF translation or bit stripping.
TEST(SerialLink, OpensRawWithBothFlowControlsAtTheSettings)
{
    SerialRig rig;
    rig.chooser.pick(CommMode::SerialOnly);
    rig.link.OpenComm();
    ASSERT_TRUE(rig.link.bPortOpen());
    termios attributes{};
    ASSERT_EQ(::tcgetattr(rig.printer.controllerDescriptor(), &attributes), 0);
    EXPECT_EQ(::cfgetospeed(&attributes), speed_t{B115200});
    EXPECT_EQ(attributes.c_cflag & CSIZE, tcflag_t{CS8});
    EXPECT_EQ(attributes.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_NE(attributes.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(attributes.c_iflag & (IXON | IXOFF), tcflag_t{IXON | IXOFF});
    EXPECT_EQ(attributes.c_oflag & OPOST, 0u);
    EXPECT_EQ(attributes.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(attributes.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), 0u);
}

// The outgoing bytes include 0x11 and 0x13, which must pass as plain data.
TEST(SerialLink, AllByteValuesGoOutUnchangedInOneTransmit)
{
    SerialRig rig;
    rig.chooser.pick(CommMode::SerialOnly);
    rig.link.OpenComm();
    rig.link.Transmit(allByteValues());
    EXPECT_EQ(rig.everythingSent(256), allByteValues());
}

// ReadData(3) takes the first three of the 254 buffered bytes and leaves 251. ReadData(300) asks
// for more than is there and gets exactly the remaining 251. PurgeInComm then drops three freshly
// buffered bytes.
TEST(SerialLink, AnswersArriveUnchangedAndAreTakenInPieces)
{
    SerialRig rig;
    rig.chooser.pick(CommMode::SerialOnly);
    rig.link.OpenComm();
    // XON and XOFF from the printer are flow control, never data.
    const Bytes answer = allByteValues(true);
    rig.printer.send(answer);
    ASSERT_TRUE(waitUntil(
        rig.pump, [&] { return rig.link.InputDataLen() == 254; }, 5000ms))
        << rig.link.InputDataLen();
    EXPECT_EQ(rig.link.ReadData(3), answer.substr(0, 3));
    EXPECT_EQ(rig.link.InputDataLen(), 251);
    EXPECT_EQ(rig.link.ReadData(300), answer.substr(3));
    rig.printer.send(hex("01 02 03"));
    ASSERT_TRUE(waitUntil(
        rig.pump, [&] { return rig.link.InputDataLen() == 3; }, 5000ms));
    rig.link.PurgeInComm();
    EXPECT_EQ(rig.link.InputDataLen(), 0);
}

// The count of 1 after "A" shows the XOFF was not counted as data. The zero-delay timer can only
// fire while the second Transmit pumps events as it waits, so xonSent being true proves that call
// held. Afterwards both writes arrive in order, 5 + 6 = 11 bytes.
TEST(SerialLink, XoffFromThePrinterHoldsTheNextTransmitUntilXon)
{
    SerialRig rig;
    rig.chooser.pick(CommMode::SerialOnly);
    rig.link.OpenComm();
    // XOFF, then a byte whose arrival shows the XOFF has been taken.
    rig.printer.send(hex("13") + "A");
    ASSERT_TRUE(waitUntil(
        rig.pump, [&] { return rig.link.InputDataLen() == 1; }, 5000ms));
    rig.link.Transmit("first");
    // Long enough for a port without flow control to hand "first" on.
    for (int round = 0; round < 50; ++round)
        rig.pump.letEventsRun();
    EXPECT_EQ(rig.printer.receiveWaiting(), "");

    bool xonSent = false;
    QTimer::singleShot(0, [&] {
        xonSent = true;
        rig.printer.send(hex("11"));
    });
    rig.link.Transmit("second");
    EXPECT_TRUE(xonSent) << "the second transmit went out while the printer held XOFF";
    EXPECT_EQ(rig.everythingSent(11), "firstsecond");
}

// The first open fails on COM4's missing device and shows the box. Answering Ok reopens the
// chooser, whose second step switches to port 3. That makes two chooser showings and an open port
// that carries data.
TEST(SerialLink, MissingDeviceGivesTheBox68AndOkRetriesWithThePortPickedThen)
{
    SerialRig rig;
    rig.settings.lCommPort = 4;
    rig.chooser.pick(CommMode::SerialOnly);
    rig.chooser.steps.push_back([&] {
        rig.settings.lCommPort = 3;
        return CommMode::SerialOnly;
    });
    rig.prompter.answers = {MessageAnswer::Ok};
    rig.link.OpenComm();
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_EQ(rig.prompter.shown[0],
              (Message{"Selected comm. port is not available. \n"
                       "Click OK to select another port, or Cancel to exit the program.",
                       "Serial Port Error", MessageIcon::Critical, MessageButtons::OkCancel}));
    EXPECT_EQ(rig.chooser.shownCount, 2);
    ASSERT_TRUE(rig.link.bPortOpen());
    rig.link.Transmit(hex("1B 40"));
    EXPECT_EQ(rig.everythingSent(2), hex("1B 40"));
}

// The exact text and buttons expected whenever the port refuses the configured settings.
const Message box8015{"Could not set comm. state.  There may be an invalid comm. parameter\n"
                      "or the comm. port is not responding or does not exist.\n"
                      "Click OK to try different settings, or Cancel to exit the program.",
                      "Serial Port Error", MessageIcon::Exclamation, MessageButtons::OkCancel};

struct RefusedCase
{
    const char *name;
    std::int32_t baudRate;
    std::int32_t dataBits;
    double stopBits;
};

class RefusedSettings : public ::testing::TestWithParam<RefusedCase>
{
};

// On Cancel, OpenComm ends by throwing ProgramEnded from the recording program control, with
// exactly one end call. The port stays closed, and even after events run nothing reaches the
// printer.
TEST_P(RefusedSettings, GiveTheBox8015AndCancelEndsWithNothingSent)
{
    const RefusedCase &c = GetParam();
    SerialRig rig;
    rig.settings.lBaudRate = c.baudRate;
    rig.settings.lDataBits = c.dataBits;
    rig.settings.dStopBits = c.stopBits;
    rig.chooser.pick(CommMode::SerialOnly);
    rig.prompter.answers = {MessageAnswer::Cancel};
    EXPECT_THROW(rig.link.OpenComm(), ProgramEnded);
    EXPECT_EQ(rig.prompter.shown, std::vector<Message>{box8015});
    EXPECT_EQ(rig.program.endCalls, 1);
    EXPECT_FALSE(rig.link.bPortOpen());
    rig.pump.letEventsRun();
    EXPECT_EQ(rig.printer.receiveWaiting(), Bytes());
}

// Four data bits, 1.5 stop bits with 8 data bits, and a baud rate of 0. Each case's name becomes
// the test's suffix.
INSTANTIATE_TEST_SUITE_P(Serial, RefusedSettings,
                         ::testing::Values(RefusedCase{"FourDataBits", 115200, 4, 1.0},
                                           RefusedCase{"OneAndAHalfStopBits", 115200, 8, 1.5},
                                           RefusedCase{"NoBaudRate", 0, 8, 1.0}),
                         [](const auto &info) { return std::string(info.param.name); });

// After CloseComm the link reports not busy, so Transmit raises LinkError at once instead of
// waiting for readiness.
TEST(SerialLink, TransmitOnAClosedPortRaisesLinkError)
{
    SerialRig rig;
    rig.chooser.pick(CommMode::SerialOnly);
    rig.link.OpenComm();
    rig.link.CloseComm();
    EXPECT_FALSE(rig.link.CommIsBusy());
    EXPECT_THROW(rig.link.Transmit(hex("1B 40")), LinkError);
}

} // namespace
} // namespace zel
