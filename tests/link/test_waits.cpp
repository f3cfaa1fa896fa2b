// Timer1 and the waits built on it, in virtual time.
#include "link/link_error.h"
#include "support/link_rig.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

using testing::LinkRig;
using namespace std::chrono_literals;

// With a 300 ms interval, the timer is still on at 299 ms with 1 ms left, and off with 0 left at
// 300 ms.
TEST(OneShotTimer, StopsItselfWhenTheIntervalHasPassed)
{
    testing::VirtualClock clock;
    OneShotTimer timer(clock);
    EXPECT_FALSE(timer.Enabled());
    timer.setInterval(300);
    timer.setEnabled(true);
    clock.advance(299ms);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.remaining(), 1ms);
    clock.advance(1ms);
    EXPECT_FALSE(timer.Enabled());
    EXPECT_EQ(timer.remaining(), 0ms);
}

// The default interval ends the first run at 1000 ms despite the second enable at 600 ms. The new
// interval set at 600 ms then restarts the count, so the timer is still on 999 ms later.
TEST(OneShotTimer, NewIntervalRestartsARunningTimerButEnablingAgainDoesNot)
{
    testing::VirtualClock clock;
    OneShotTimer timer(clock);
    timer.setEnabled(true);
    clock.advance(600ms);
    timer.setEnabled(true);
    clock.advance(400ms);
    EXPECT_FALSE(timer.Enabled()) << "enabling a running timer must keep its deadline";

    timer.setEnabled(true);
    clock.advance(600ms);
    timer.setInterval(1000);
    clock.advance(999ms);
    EXPECT_TRUE(timer.Enabled()) << "a new interval counts from when it was set";
    timer.setEnabled(false);
    EXPECT_FALSE(timer.Enabled());
}

struct WaitCase
{
    const char *name;
    int mode;
    bool busy;
    bool cts;
    long long expectedMs;
};

class WaitForPrinter : public ::testing::TestWithParam<WaitCase>
{
};

// The same busy and CTS values go to all three fakes, whichever one the mode selects. Every run
// takes the 1 s pause. Modes 1 and 2 then wait for CTS and not busy, and mode 4 waits for not busy
// only. If readiness never comes, 20 s more pass, giving 21000. Modes 0, 3 and 5 take only the
// pause.
TEST_P(WaitForPrinter, TakesThePauseThenWaitsForReadiness)
{
    const WaitCase &c = GetParam();
    LinkRig rig(static_cast<CommMode>(c.mode));
    for (testing::FakeTransport *t : {&rig.serial, &rig.tcp, &rig.usb}) {
        t->busy = c.busy;
        t->cts = c.cts;
    }
    rig.link.WaitForPrinter();
    EXPECT_EQ(rig.clock.elapsed(), std::chrono::milliseconds(c.expectedMs));
    EXPECT_EQ(rig.link.Timer1().Interval(), 1000);
    EXPECT_FALSE(rig.link.Timer1().Enabled());
    EXPECT_TRUE(rig.current().writes.empty());
    EXPECT_EQ(rig.current().callCount("ReadData"), 0);
}

INSTANTIATE_TEST_SUITE_P(Link, WaitForPrinter,
                         ::testing::Values(WaitCase{"SerialReady", 1, false, true, 1000},
                                           WaitCase{"SerialCtsLow", 1, false, false, 21000},
                                           WaitCase{"SerialEthernetCtsLow", 2, false, false, 21000},
                                           WaitCase{"SerialBusy", 1, true, true, 21000},
                                           WaitCase{"EthernetIgnoresCts", 3, false, false, 1000},
                                           WaitCase{"UsbIgnoresCts", 4, false, false, 1000},
                                           WaitCase{"UsbBusy", 4, true, true, 21000},
                                           WaitCase{"ModeZero", 0, true, false, 1000},
                                           WaitCase{"ModeFive", 5, true, false, 1000}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(WaitForPrinter, EndsWhenTheLinkBecomesReady)
{
    LinkRig rig(CommMode::SerialOnly);
    rig.serial.cts = false;
    // CTS rises at 4500 ms, after the 1 s pause, and the wait ends at exactly that moment.
    rig.clock.after(4500ms, [&] { rig.serial.cts = true; });
    rig.link.WaitForPrinter();
    EXPECT_EQ(rig.clock.elapsed(), 4500ms);
    EXPECT_EQ(rig.link.Timer1().Interval(), 1000);
}

// WaitTime counts tenths of a second: 10 gives 1000 ms, and 150 adds 15000 for a total of 16000.
// Timer1 keeps the last interval set.
TEST(WaitTime, WaitsTenthsOfASecondAndKeepsTheInterval)
{
    LinkRig rig;
    rig.link.WaitTime(10);
    EXPECT_EQ(rig.clock.elapsed(), 1000ms);
    rig.link.WaitTime(150);
    EXPECT_EQ(rig.clock.elapsed(), 16000ms);
    EXPECT_EQ(rig.link.Timer1().Interval(), 15000);
}

TEST(WaitStep, PollingAgainstTimer1SeesAnAnswerAsItArrives)
{
    LinkRig rig(CommMode::Ethernet);
    // The fake TCP transport answers this request 150 ms after it is sent. An elapsed time of
    // exactly 150 ms shows waitStep advances the clock no further than the answer's arrival.
    rig.tcp.answer(hex("1D 49 40 A3"), hex("5F 32 2E 34 31 00"), 150ms);
    rig.link.Transmit(hex("1D 49 40 A3"));
    rig.link.Timer1().setInterval(2000);
    rig.link.Timer1().setEnabled(true);
    while (rig.link.Timer1().Enabled() && rig.link.InputDataLen() < 6)
        rig.link.waitStep();
    EXPECT_EQ(rig.clock.elapsed(), 150ms);
    EXPECT_EQ(rig.link.ReadData(6), hex("5F 32 2E 34 31 00"));
}

TEST(Transmit, IsHeldWhileTheLinkIsBusyAndThenSentInOneWrite)
{
    LinkRig rig(CommMode::SerialOnly);
    rig.serial.busy = true;
    std::size_t writesWhenCleared = 99;
    // The fake stops being busy at 2500 ms. Zero writes at that moment prove Transmit held the
    // data, and afterwards all five bytes go out in a single write.
    rig.clock.after(2500ms, [&] {
        writesWhenCleared = rig.serial.writes.size();
        rig.serial.busy = false;
    });
    rig.link.Transmit(hex("1B 40 00 0A FF"));
    EXPECT_EQ(writesWhenCleared, 0u);
    EXPECT_EQ(rig.clock.elapsed(), 2500ms);
    ASSERT_EQ(rig.serial.writes.size(), 1u);
    EXPECT_EQ(rig.serial.writes[0], hex("1B 40 00 0A FF"));
}

TEST(Transmit, ATransportFailureReachesTheCallerAsLinkError)
{
    LinkRig rig(CommMode::Ethernet);
    // The fake's transmit failure surfaces from PrinterLink as LinkError.
    rig.tcp.failTransmit = true;
    EXPECT_THROW(rig.link.Transmit(hex("1B 40")), LinkError);
}

} // namespace
} // namespace zel
