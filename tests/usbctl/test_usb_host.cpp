/*
 * Tests the host side of a USB link: a dispatch control created by class id, a transport that
 * forwards calls to it, and its error, threading and registration behaviour. Each UsbHost test
 * first registers the testable control library by running the registration tool in a separate
 * process against a fresh temporary registry. It also sends message boxes to a scripted prompter
 * and clears that handler on teardown. Tests attach a fake device port through the control's
 * port-site interface, drive writes and deliveries through the transport, and read properties back
 * by dispatch id. The last test checks which paths the registration command names for several
 * program-folder layouts.
 */
#include "control_fixture.h"
#include "link/com_host.h"
#include "link/link_error.h"
#include "link/usb_dispatch_control.h"
#include "link/usb_registration.h"
#include "link/usb_transport.h"
#include "link_fakes.h"
#include "registry/registry.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <fstream>
#include <thread>

using namespace zel::com;
using namespace zel::test;
namespace usb = zel::usb;

namespace {

// Wraps text in single quotes so a path containing spaces stays one word on the registration
// command line; quotes inside the text are left as they are.
std::string quoted(const std::string &text)
{
    return "'" + text + "'";
}

// Installs a fake device port through the control's IUsbDevicePortSite interface and returns it,
// so the test can inspect writes and inject input. The site reference gained from QueryInterface
// is released once the port is set.
std::shared_ptr<FakeDevicePort> attachFakePort(zel::UsbDispatchControl &usb1)
{
    auto port = std::make_shared<FakeDevicePort>();
    IUsbDevicePortSite *site = nullptr;
    EXPECT_EQ(usb1.dispatch()->QueryInterface(IID_IUsbDevicePortSite, reinterpret_cast<void **>(&site)),
              S_OK);
    site->SetDevicePort(port);
    site->Release();
    return port;
}

class UsbHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Registration runs as its own process, so a nonzero exit stops the test and prints the
        // tool's output.
        const auto registered = runProcess(quoted(ZEL_REGSVR) + " " + quoted(ZEL_USB_TESTABLE_LIBRARY));
        ASSERT_EQ(registered.exitCode, 0) << registered.output;
        // Boxes raised by the control go to prompter, which records them and answers from its
        // queue instead of blocking.
        zel::showControlBoxesWith(prompter);
    }
    // Clearing the handler keeps a later test from reaching this fixture's prompter after it has
    // been destroyed.
    void TearDown() override { setMessageBoxHandler({}); }

    TemporaryRegistry hive;
    zel::testing::ScriptedPrompter prompter;
};

} // namespace

TEST_F(UsbHost, TheLinkDrivesTheControlByDispid)
{
    // Creation by class id works here only because SetUp registered the library.
    auto usb1 = zel::UsbDispatchControl::createByClassId();
    ASSERT_NE(usb1->dispatch(), nullptr);
    auto port = attachFakePort(*usb1);
    zel::UsbTransport transport(*usb1);
    // Attaching the fake port does not open the port; it opens only once InitComm runs.
    EXPECT_FALSE(transport.PortOpen());
    transport.InitComm({});
    EXPECT_TRUE(transport.PortOpen());
    Control probe; // reads the same control's properties through its own reference
    // The default Control's own reference is released before it is replaced, and AddRef then pays
    // for the reference probe will release, so the control's count stays balanced.
    probe.dispatch->Release();
    probe.dispatch = usb1->dispatch();
    probe.dispatch->AddRef();
    // Properties are read by dispatch id; the stream text names the property each id is expected
    // to be.
    EXPECT_EQ(probe.number(12), 1) << "RThreshold";
    EXPECT_EQ(probe.number(4), 32000) << "InBufferSize";
    EXPECT_EQ(probe.number(5), 1000) << "InputLen";

    transport.Transmit(zel::hex("1B 40"));
    transport.Transmit(zel::hex("1D 49 40 A3"));
    // Each Transmit reaches the port as exactly one write, in call order.
    EXPECT_EQ(port->writes(), (std::vector<std::string>{zel::hex("1B 40"), zel::hex("1D 49 40 A3")}));
    EXPECT_FALSE(transport.CommIsBusy());

    // Eight bytes arrive. ReadData(9) asks for more than are waiting, so it returns empty and
    // consumes nothing. The next ReadData(6) therefore still gets the first six bytes, and two
    // remain.
    port->deliver(zel::hex("5F 31 2E 32 33 5F 80 FF"));
    EXPECT_EQ(transport.InputDataLen(), 8);
    EXPECT_EQ(transport.ReadData(9), "") << "fewer than asked are waiting";
    EXPECT_EQ(transport.ReadData(6), "_1.23_");
    // After the reads, InputLen reads 1 rather than the 1000 seen before any input.
    EXPECT_EQ(probe.number(5), 1) << "InputLen goes back to 1";
    EXPECT_EQ(transport.ReadData(2), zel::hex("80 FF"));
    port->deliver("xyz");
    // Purging drops the three undelivered bytes, so InputDataLen goes from 3 to 0.
    transport.PurgeInComm();
    EXPECT_EQ(transport.InputDataLen(), 0);
    transport.PurgeOutComm();
    transport.CloseComm();
    EXPECT_FALSE(transport.PortOpen());
    EXPECT_TRUE(prompter.shown.empty());
}

TEST_F(UsbHost, ControlErrorsReachTheLinkWithTheirNumberAndText)
{
    // With no port attached and no InitComm, the port is closed, so both calls below throw
    // CommError carrying the control's own number and text.
    auto usb1 = zel::UsbDispatchControl::createByClassId();
    try {
        usb1->setPortOpen(false);
        FAIL() << "closing a closed port must fail";
    } catch (const zel::CommError &error) {
        EXPECT_EQ(error.number(), 8012);
        EXPECT_STREQ(error.what(), "The device is not open");
    }
    try {
        usb1->Output("x");
        FAIL() << "writing to a closed port must fail";
    } catch (const zel::CommError &error) {
        EXPECT_EQ(error.number(), 8018);
        EXPECT_STREQ(error.what(), "Operation only valid when the port is open");
    }
}

TEST_F(UsbHost, AnUnregisteredControlIsAPortThatNeverOpens)
{
    // Unregistering from this test's hive makes creation by class id fail with
    // REGDB_E_CLASSNOTREG.
    ASSERT_EQ(runProcess(quoted(ZEL_REGSVR) + " -u " + quoted(ZEL_USB_TESTABLE_LIBRARY)).exitCode, 0);
    auto usb1 = zel::UsbDispatchControl::createByClassId();
    EXPECT_EQ(usb1->creationResult(), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(usb1->dispatch(), nullptr);
    // A transport over a control without a dispatch behaves as a port that stays closed: InitComm
    // leaves it closed, reads give nothing, and Transmit returns without throwing.
    zel::UsbTransport transport(*usb1);
    transport.InitComm({});
    EXPECT_FALSE(transport.PortOpen());
    EXPECT_EQ(transport.ReadData(4), "");
    EXPECT_EQ(transport.InputDataLen(), 0);
    transport.Transmit("x");
}

TEST_F(UsbHost, EventsAndBoxesFromOtherThreadsRunOnTheWindowThread)
{
    // Joining the window thread apartment first makes this thread the one that events and boxes
    // are brought to.
    zel::joinWindowThreadApartment();
    auto usb1 = zel::UsbDispatchControl::createByClassId();
    EventSink sink(usb1->dispatch());
    {
        EventConnection connection(usb1->dispatch(), &sink);
        auto port = attachFakePort(*usb1);
        usb1->setPortOpen(true);
        // The test expects this failing write, made from the other thread, to surface as one
        // comEventBreak event.
        port->writeSucceeds = false;

        std::atomic<bool> done{false};
        std::thread::id boxThread;
        // One queued Ok answers the single box the other thread shows.
        prompter.answers.push_back(zel::MessageAnswer::Ok);
        std::thread other([&] {
            usb::IUsbComm *direct = nullptr;
            // The other thread calls the control through IUsbComm directly rather than through the
            // transport.
            usb1->dispatch()->QueryInterface(usb::IID_IUsbComm, reinterpret_cast<void **>(&direct));
            Variant text = Variant::ofText(u"x");
            direct->put_Output(text);
            direct->Release();
            showMessageBox(
                {"KvUsb - Read #1", "from the reader", MessageIcon::Information, MessageButtons::Ok});
            done = true; // the window thread's pump looks again within its short sleep
        });
        // The pump runs calls brought over from the other thread on this thread until done is set,
        // with a 30-second limit.
        ASSERT_TRUE(currentApartment()->pumpUntil([&] { return done.load(); }, std::chrono::seconds(30)));
        other.join();
        EXPECT_EQ(sink.commEvents, (std::vector<std::int16_t>{usb::comEventBreak}));
        // The event fired once, and on this thread rather than on the other thread.
        EXPECT_EQ(sink.threads, (std::vector<std::thread::id>{std::this_thread::get_id()}));
        ASSERT_EQ(prompter.shown.size(), 1u);
        EXPECT_EQ(prompter.shown[0].title, "KvUsb - Read #1");
        EXPECT_EQ(prompter.shown[0].icon, zel::MessageIcon::Information);
        usb1->setPortOpen(false);
    }
    // The apartment is left only after the connection's scope has ended.
    leaveApartment();
}

// Installed, the registration tool and the control sit beside the program;
// otherwise the command names them where this build made them. Either way the
// shell reads each path as one word.
TEST(UsbRegistrationCommand, NamesTheFilesBesideAnInstalledProgramElseWhereTheBuildPutThem)
{
    namespace fs = std::filesystem;
    // Each case's folder is created under a temporary directory that is removed at the end of the
    // test.
    QTemporaryDir top;
    const fs::path folder = top.path().toStdString();
    // Build-time paths expected whenever the program folder lacks either file.
    const std::vector<std::string> built{ZEL_REGSVR, ZEL_USB_LIBRARY};
    const struct
    {
        fs::path program;   // the program's folder
        bool tool, library; // what is in it
        bool beside;        // named there
    } cases[] = {
        {"", false, false, false},
        {folder / "build", false, false, false},
        {folder / "tool only", true, false, false},
        {folder / "installed", true, true, true},
        {folder / "it's $HOME's \"demo\"", true, true, true},
    };
    // An empty path, an empty folder and a folder holding only the tool give the build paths; a
    // folder holding both files gives paths beside the program. The last folder name contains a
    // quote, a dollar sign and double quotes, yet shellWords must still split the command back
    // into exactly two words.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        if (!c.program.empty())
            fs::create_directories(c.program);
        if (c.tool)
            std::ofstream(c.program / "zel-regsvr") << "tool";
        if (c.library)
            std::ofstream(c.program / "libZelUsb.so") << "library";
        const std::vector<std::string> beside{(c.program / "zel-regsvr").string(),
                                              (c.program / "libZelUsb.so").string()};
        EXPECT_EQ(shellWords(zel::usbRegistrationCommand(c.program)), c.beside ? beside : built);
    }
}
