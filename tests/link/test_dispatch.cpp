// Each link operation reaches the transport of the comm mode, and nothing in
// a mode outside 1 to 4.
#include "support/link_rig.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

using testing::FakeTransport;
using testing::LinkRig;

// Pairs a raw mode number with the fake that must serve it; "none" means no fake may record any
// call.
struct DispatchCase
{
    int mode;
    const char *expected; // "serial", "tcp", "usb" or "none"
};

class Dispatch : public ::testing::TestWithParam<DispatchCase>
{
protected:
    // Each fake holds a different count of waiting bytes (4, 5, 6) with its own first byte.
    // ReadData and InputDataLen therefore show which transport answered.
    Dispatch() : rig(static_cast<CommMode>(GetParam().mode))
    {
        rig.serial.receive(hex("53 31 32 33"));
        rig.tcp.receive(hex("54 31 32 33 34"));
        rig.usb.receive(hex("55 31 32 33 34 35"));
    }

    // Maps the case's name to its fake. A nullptr result stands for the modes that reach no
    // transport, and the tests below branch on it.
    FakeTransport *expected()
    {
        const std::string name = GetParam().expected;
        if (name == "serial")
            return &rig.serial;
        if (name == "tcp")
            return &rig.tcp;
        if (name == "usb")
            return &rig.usb;
        return nullptr;
    }

    // The operation reached the expected transport once and no other.
    void expectOnlyExpectedGot(const std::string &operation)
    {
        // For each fake, the expected count is 1 for the case's transport and 0 for the other two.
        // A call that lands on two transports, or on none, therefore fails.
        for (FakeTransport *t : {&rig.serial, &rig.tcp, &rig.usb})
            EXPECT_EQ(t->callCount(operation), t == expected() ? 1 : 0) << operation;
    }

    LinkRig rig;
};

TEST_P(Dispatch, Transmit)
{
    rig.link.Transmit(hex("1B 40 00 FF"));
    for (FakeTransport *t : {&rig.serial, &rig.tcp, &rig.usb}) {
        const std::vector<Bytes> wanted =
            t == expected() ? std::vector<Bytes>{hex("1B 40 00 FF")} : std::vector<Bytes>{};
        EXPECT_EQ(t->writes, wanted);
    }
}

// Example for mode 3: TCP holds 5 bytes, ReadData(3) returns 54 31 32, and 2 bytes remain. Modes 0
// and 5 must report 0 both times and read nothing.
TEST_P(Dispatch, ReadDataAndInputDataLen)
{
    const std::int32_t before = rig.link.InputDataLen();
    const Bytes read = rig.link.ReadData(3);
    const std::int32_t after = rig.link.InputDataLen();
    if (expected() == &rig.serial) {
        EXPECT_EQ(before, 4);
        EXPECT_EQ(read, hex("53 31 32"));
        EXPECT_EQ(after, 1);
    } else if (expected() == &rig.tcp) {
        EXPECT_EQ(before, 5);
        EXPECT_EQ(read, hex("54 31 32"));
        EXPECT_EQ(after, 2);
    } else if (expected() == &rig.usb) {
        EXPECT_EQ(before, 6);
        EXPECT_EQ(read, hex("55 31 32"));
        EXPECT_EQ(after, 3);
    } else {
        EXPECT_EQ(before, 0);
        EXPECT_EQ(read, Bytes());
        EXPECT_EQ(after, 0);
    }
    expectOnlyExpectedGot("ReadData");
}

TEST_P(Dispatch, Purges)
{
    rig.link.PurgeInComm();
    rig.link.PurgeOutComm();
    expectOnlyExpectedGot("PurgeInComm");
    expectOnlyExpectedGot("PurgeOutComm");
    if (expected() != nullptr) {
        EXPECT_EQ(expected()->waiting(), 0u);
    }
}

TEST_P(Dispatch, CommIsBusy)
{
    // Every fake claims to be busy, so CommIsBusy can return true only by asking a transport. For
    // the "none" modes it must return false.
    for (FakeTransport *t : {&rig.serial, &rig.tcp, &rig.usb})
        t->busy = true;
    EXPECT_EQ(rig.link.CommIsBusy(), expected() != nullptr);
    expectOnlyExpectedGot("CommIsBusy");
}

TEST_P(Dispatch, CloseCommClosesTheModesTransportAndClearsThePortFlag)
{
    // The link is opened in serial mode first so that there is a port flag to clear. The mode is
    // then set directly to the case's mode before CloseComm, so the flag is cleared whichever
    // transport gets the close.
    rig.chooser.pick(CommMode::SerialOnly);
    rig.link.OpenComm();
    ASSERT_TRUE(rig.link.bPortOpen());
    rig.iCommMode = static_cast<CommMode>(GetParam().mode);
    rig.link.CloseComm();
    EXPECT_FALSE(rig.link.bPortOpen());
    expectOnlyExpectedGot("CloseComm");
}

// Modes 1 and 2 both go to serial, 3 to TCP and 4 to USB. Modes 0 and 5 sit just outside that
// range on either side, and each test case is named after its mode number.
INSTANTIATE_TEST_SUITE_P(Link, Dispatch,
                         ::testing::Values(DispatchCase{0, "none"}, DispatchCase{1, "serial"},
                                           DispatchCase{2, "serial"}, DispatchCase{3, "tcp"},
                                           DispatchCase{4, "usb"}, DispatchCase{5, "none"}),
                         [](const auto &info) { return "Mode" + std::to_string(info.param.mode); });

// With ExactOrNothing the USB fake returns nothing while fewer bytes wait than were asked for. The
// two bytes stay queued rather than being read in part.
TEST(UsbReadRule, ReadDataGivesNothingUntilTheWholeCountWaits)
{
    LinkRig rig(CommMode::Usb);
    rig.usb.readRule = FakeTransport::ReadRule::ExactOrNothing;
    rig.usb.receive(hex("01 02"));
    EXPECT_EQ(rig.link.ReadData(3), Bytes());
    EXPECT_EQ(rig.link.InputDataLen(), 2);
}

} // namespace
} // namespace zel
