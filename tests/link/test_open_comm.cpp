// Opening the link: what each mode opens, the failure boxes, and retry or exit.
#include "link/link_error.h"
#include "support/link_rig.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

using testing::LinkRig;
using testing::ProgramEnded;

// Shown when the serial InitComm fails with CommError 68. Shown boxes are compared whole with
// these constants, so the text, title, icon and buttons must all match.
const Message box68{"Selected comm. port is not available. \n"
                    "Click OK to select another port, or Cancel to exit the program.",
                    "Serial Port Error", MessageIcon::Critical, MessageButtons::OkCancel};

// Shown for CommError 8015. It differs from box68 in its text and in using the exclamation icon
// instead of the critical one.
const Message box8015{"Could not set comm. state.  There may be an invalid comm. parameter\n"
                      "or the comm. port is not responding or does not exist.\n"
                      "Click OK to try different settings, or Cancel to exit the program.",
                      "Serial Port Error", MessageIcon::Exclamation, MessageButtons::OkCancel};

// Serial error numbers other than 68 and 8015 get this box. The error's number and description are
// written on its third line, here 8020 and the fake's description.
const Message boxOther{"An unexpected error has occurred.  Please write this number and description \n"
                       "down and mail it to support@zel.example\n"
                       " 8020 The port stopped answering\n"
                       "Click OK to try different settings, or Cancel to exit the program.",
                       "Serial Port Error", MessageIcon::Exclamation, MessageButtons::OkCancel};

// Shown when USB InitComm leaves the port closed. OK retries at once without showing the comm-mode
// dialog again.
const Message boxUsb{"The USB Port has failed to open. Please check the\n"
                     "cable connections and repower the printer.\n"
                     "Click OK to retry, or Cancel to exit the program.",
                     "USB Port Error", MessageIcon::Exclamation, MessageButtons::OkCancel};

// Shown for a TCP connect failure. The number given to TcpConnectFailed appears in the text, and
// the title is the same one the serial boxes use.
const Message boxTcp9{"Error connecting to ethernet printer.  Error # 9.\n"
                      "Click OK to modify the parameters and try again, or Cancel to exit the program.",
                      "Serial Port Error", MessageIcon::Critical, MessageButtons::OkCancel};

// The expected order is InitComm, then PortOpen to read the flag, then PurgeInComm. The busy
// changes show that the hourglass was held once around the work and released once.
TEST(OpenComm, SerialModeOpensThePortThenPurgesUnderTheHourglass)
{
    LinkRig rig;
    rig.chooser.pick(CommMode::SerialOnly);
    rig.link.OpenComm();
    EXPECT_EQ(rig.serial.calls, (std::vector<std::string>{"InitComm", "PortOpen", "PurgeInComm"}));
    EXPECT_TRUE(rig.link.bPortOpen());
    EXPECT_EQ(rig.busy.changes, (std::vector<bool>{true, false}));
    EXPECT_TRUE(rig.tcp.calls.empty());
    EXPECT_TRUE(rig.prompter.shown.empty());
}

// The hourglass is released even when the purge throws: the hold depth goes back to 0 and the
// changes still end with false.
TEST(OpenComm, AFailedPurgeStillTakesTheHourglassAway)
{
    LinkRig rig;
    rig.serial.failPurge = true;
    rig.chooser.pick(CommMode::SerialOnly);
    EXPECT_THROW(rig.link.OpenComm(), LinkError);
    EXPECT_EQ(rig.busy.depth, 0);
    EXPECT_EQ(rig.busy.changes, (std::vector<bool>{true, false}));
}

// bPortOpen copies what PortOpen reports after InitComm, so a quiet InitComm that leaves the port
// closed gives false.
TEST(OpenComm, PortFlagFollowsWhatThePortReports)
{
    LinkRig rig;
    rig.serial.opensOnInit = false;
    rig.chooser.pick(CommMode::SerialOnly);
    rig.link.OpenComm();
    EXPECT_FALSE(rig.link.bPortOpen());
}

// Two picks are queued because each OpenComm shows the dialog again. The second open closes the
// serial port before it calls InitComm again.
TEST(OpenComm, SecondOpenClosesTheSerialPortFirst)
{
    LinkRig rig;
    rig.chooser.pick(CommMode::SerialOnly);
    rig.chooser.pick(CommMode::SerialOnly);
    rig.link.OpenComm();
    rig.serial.calls.clear();
    rig.link.OpenComm();
    EXPECT_EQ(rig.serial.calls,
              (std::vector<std::string>{"CloseComm", "InitComm", "PortOpen", "PurgeInComm"}));
}

// In SerialWithEthernet the TCP port is connected only to check that it can be reached, then
// closed. The serial port carries the link and is the one that gets purged.
TEST(OpenComm, SerialWithEthernetProvesTheTcpPortAndClosesIt)
{
    LinkRig rig;
    rig.chooser.pick(CommMode::SerialWithEthernet);
    rig.link.OpenComm();
    EXPECT_EQ(rig.iCommMode, CommMode::SerialWithEthernet);
    EXPECT_EQ(rig.serial.calls, (std::vector<std::string>{"InitComm", "PortOpen", "PurgeInComm"}));
    EXPECT_EQ(rig.tcp.calls, (std::vector<std::string>{"InitComm", "CloseComm"}));
}

// Ethernet mode never touches the serial fake, and bPortOpen stays false in this mode.
TEST(OpenComm, EthernetModeConnectsAndPurges)
{
    LinkRig rig;
    rig.chooser.pick(CommMode::Ethernet);
    rig.link.OpenComm();
    EXPECT_EQ(rig.tcp.calls, (std::vector<std::string>{"InitComm", "PurgeInComm"}));
    EXPECT_TRUE(rig.serial.calls.empty());
    EXPECT_FALSE(rig.link.bPortOpen());
}

// USB first asks PortOpen. When the port is already open, OpenComm returns at once with no
// InitComm, no purge and no hourglass.
TEST(OpenComm, UsbAlreadyOpenReturnsWithoutPurgeOrHourglass)
{
    LinkRig rig;
    rig.usb.portOpen = true;
    rig.chooser.pick(CommMode::Usb);
    rig.link.OpenComm();
    EXPECT_EQ(rig.usb.calls, (std::vector<std::string>{"PortOpen"}));
    EXPECT_TRUE(rig.busy.changes.empty());
}

// A closed USB port gets PortOpen, then InitComm, then PortOpen again to confirm it opened. There
// is still no purge and no hourglass.
TEST(OpenComm, UsbOpenedNowAlsoSkipsThePurge)
{
    LinkRig rig;
    rig.chooser.pick(CommMode::Usb);
    rig.link.OpenComm();
    EXPECT_EQ(rig.usb.calls, (std::vector<std::string>{"PortOpen", "InitComm", "PortOpen"}));
    EXPECT_TRUE(rig.busy.changes.empty());
}

// opensOnInit false keeps the first InitComm from opening the port, and the hook opens it on the
// second attempt. The box shows once and the dialog once, so a USB retry reuses the settings it
// already had.
TEST(OpenComm, UsbFailureOkRetriesWithoutTheDialog)
{
    LinkRig rig;
    int attempts = 0;
    rig.usb.opensOnInit = false;
    rig.usb.onInitComm = [&](const ConnectionSettings &) {
        if (++attempts == 2)
            rig.usb.portOpen = true;
    };
    rig.chooser.pick(CommMode::Usb);
    rig.prompter.answers = {MessageAnswer::Ok};
    rig.link.OpenComm();
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(rig.prompter.shown, std::vector<Message>{boxUsb});
    EXPECT_EQ(rig.chooser.shownCount, 1);
}

TEST(OpenComm, UsbFailureCancelEndsTheProgram)
{
    LinkRig rig;
    rig.usb.opensOnInit = false;
    rig.chooser.pick(CommMode::Usb);
    rig.prompter.answers = {MessageAnswer::Cancel};
    EXPECT_THROW(rig.link.OpenComm(), ProgramEnded);
    EXPECT_EQ(rig.program.endCalls, 1);
}

// A serial failure to inject, given as a CommError number and description, along with the box it
// must produce.
struct FailureCase
{
    const char *name;
    std::int32_t number;
    const char *description;
    const Message *box;
};

class SerialFailure : public ::testing::TestWithParam<FailureCase>
{
};

// Traced: the first InitComm, on port 7, throws. OK shows the dialog again, whose step sets port
// 3, and the second InitComm succeeds. The dialog is shown twice in all and the port ends up open.
TEST_P(SerialFailure, OkShowsTheDialogAgainAndRetriesWithItsSettings)
{
    const FailureCase &c = GetParam();
    LinkRig rig;
    std::vector<std::int32_t> portsTried;
    rig.serial.onInitComm = [&](const ConnectionSettings &settings) {
        portsTried.push_back(settings.lCommPort);
        if (portsTried.size() == 1)
            throw CommError(c.number, c.description);
    };
    rig.settings.lCommPort = 7;
    rig.chooser.pick(CommMode::SerialOnly);
    // This second dialog step changes the settings, so a retry that kept the old values would try
    // port 7 twice.
    rig.chooser.steps.push_back([&] {
        rig.settings.lCommPort = 3;
        return CommMode::SerialOnly;
    });
    rig.prompter.answers = {MessageAnswer::Ok};
    rig.link.OpenComm();
    EXPECT_EQ(rig.prompter.shown, std::vector<Message>{*c.box});
    EXPECT_EQ(rig.chooser.shownCount, 2);
    EXPECT_EQ(portsTried, (std::vector<std::int32_t>{7, 3}));
    EXPECT_TRUE(rig.link.bPortOpen());
}

// Cancel calls the program's end once. The link never purges or writes anything, because the
// failure came before the port was set up.
TEST_P(SerialFailure, CancelEndsTheProgramWithNothingSent)
{
    const FailureCase &c = GetParam();
    LinkRig rig;
    rig.serial.onInitComm = [&](const ConnectionSettings &) { throw CommError(c.number, c.description); };
    rig.chooser.pick(CommMode::SerialOnly);
    rig.prompter.answers = {MessageAnswer::Cancel};
    EXPECT_THROW(rig.link.OpenComm(), ProgramEnded);
    EXPECT_EQ(rig.prompter.shown, std::vector<Message>{*c.box});
    EXPECT_EQ(rig.program.endCalls, 1);
    EXPECT_EQ(rig.serial.callCount("PurgeInComm"), 0);
    EXPECT_TRUE(rig.serial.writes.empty());
}

// 68 and 8015 each have their own box; 8020 falls through to the general box that quotes the
// number and description.
INSTANTIATE_TEST_SUITE_P(Link, SerialFailure,
                         ::testing::Values(FailureCase{"PortNotAvailable", 68, "no such port", &box68},
                                           FailureCase{"CannotSetCommState", 8015, "4 data bits", &box8015},
                                           FailureCase{"Other", 8020, "The port stopped answering",
                                                       &boxOther}),
                         [](const auto &info) { return std::string(info.param.name); });

// TCP fails with 9, and OK reopens the dialog, which now picks serial. iCommMode follows that
// pick, TCP is tried only once, and a later Transmit goes to the serial port.
TEST(OpenComm, RetryUsesTheModePickedInTheDialog)
{
    LinkRig rig;
    rig.tcp.onInitComm = [](const ConnectionSettings &) { throw TcpConnectFailed(9); };
    rig.chooser.pick(CommMode::Ethernet);
    rig.chooser.pick(CommMode::SerialOnly);
    rig.prompter.answers = {MessageAnswer::Ok};
    rig.link.OpenComm();
    EXPECT_EQ(rig.prompter.shown, std::vector<Message>{boxTcp9});
    EXPECT_EQ(rig.iCommMode, CommMode::SerialOnly);
    EXPECT_EQ(rig.tcp.callCount("InitComm"), 1);
    EXPECT_EQ(rig.serial.calls, (std::vector<std::string>{"InitComm", "PortOpen", "PurgeInComm"}));
    rig.link.Transmit(hex("1B 40"));
    EXPECT_EQ(rig.serial.writes, std::vector<Bytes>{hex("1B 40")});
}

// When the TCP image port cannot be reached in combined mode, the TCP box shows rather than a
// serial one, and Cancel ends the program.
TEST(OpenComm, SerialWithEthernetShowsTheTcpBoxWhenTheImagePortIsUnreachable)
{
    LinkRig rig;
    rig.tcp.onInitComm = [](const ConnectionSettings &) { throw TcpConnectFailed(9); };
    rig.chooser.pick(CommMode::SerialWithEthernet);
    rig.prompter.answers = {MessageAnswer::Cancel};
    EXPECT_THROW(rig.link.OpenComm(), ProgramEnded);
    EXPECT_EQ(rig.prompter.shown, std::vector<Message>{boxTcp9});
}

// Traced: serial opens (InitComm, PortOpen), then TCP on 9001 fails. The dialog sets 9100, and the
// retry closes serial, opens it again and reaches TCP on 9100. TCP is then closed and serial is
// purged.
TEST(OpenComm, SerialWithEthernetTcpFailureOkShowsTheDialogAndOpensBothAgainWithItsSettings)
{
    LinkRig rig;
    std::vector<std::int32_t> tcpPorts;
    rig.tcp.onInitComm = [&](const ConnectionSettings &settings) {
        tcpPorts.push_back(settings.lTcpPort);
        if (tcpPorts.size() == 1)
            throw TcpConnectFailed(9);
    };
    rig.settings.lTcpPort = 9001;
    rig.chooser.pick(CommMode::SerialWithEthernet);
    rig.chooser.steps.push_back([&] {
        rig.settings.lTcpPort = 9100;
        return CommMode::SerialWithEthernet;
    });
    rig.prompter.answers = {MessageAnswer::Ok};
    rig.link.OpenComm();
    EXPECT_EQ(rig.prompter.shown, std::vector<Message>{boxTcp9});
    EXPECT_EQ(rig.chooser.shownCount, 2);
    EXPECT_EQ(tcpPorts, (std::vector<std::int32_t>{9001, 9100}));
    EXPECT_EQ(rig.serial.calls, (std::vector<std::string>{"InitComm", "PortOpen", "CloseComm", "InitComm",
                                                          "PortOpen", "PurgeInComm"}));
    EXPECT_EQ(rig.tcp.calls, (std::vector<std::string>{"InitComm", "InitComm", "CloseComm"}));
    EXPECT_TRUE(rig.link.bPortOpen());
    EXPECT_EQ(rig.program.endCalls, 0);
}

// A standing connection is left alone, so InitComm stays at 1. Once the fake reports the
// connection lost, the call connects again (2) without showing the dialog or a box.
TEST(ReconnectAfterReset, ConnectsAgainWithoutDialogOrBox)
{
    LinkRig rig;
    rig.chooser.pick(CommMode::Ethernet);
    rig.link.OpenComm();
    // A standing connection is left as it is.
    rig.link.ReconnectAfterReset();
    EXPECT_EQ(rig.tcp.callCount("InitComm"), 1);
    rig.tcp.lost = "The printer closed or reset the TCP connection.";
    rig.link.ReconnectAfterReset();
    EXPECT_EQ(rig.tcp.callCount("InitComm"), 2);
    EXPECT_EQ(rig.chooser.shownCount, 1);
    EXPECT_TRUE(rig.prompter.shown.empty());
}

// In SerialWithEthernet this call leaves TCP alone. The one InitComm recorded is the reachability
// check made by OpenComm.
TEST(ReconnectAfterReset, DoesNothingOutsideEthernetMode)
{
    LinkRig rig;
    rig.chooser.pick(CommMode::SerialWithEthernet);
    rig.link.OpenComm();
    rig.link.ReconnectAfterReset();
    EXPECT_EQ(rig.tcp.callCount("InitComm"), 1);
}

} // namespace
} // namespace zel
