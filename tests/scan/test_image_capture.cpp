// The main window's Capture Image and Resend Image buttons.
#include "shell/image_capture.h"
#include "shell/shell_rig.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace zel {
namespace {

using Writes = std::vector<Bytes>;

// Fixture that clicks the ShellRig main window's buttons by object name, with the comm mode set to
// Ethernet so the commands show up in the rig's TCP fake.
class CaptureButtons : public ::testing::Test
{
protected:
    CaptureButtons() { rig.defs.iCommMode = CommMode::Ethernet; }
    void click(const char *name)
    {
        auto *button = rig.window.findChild<QPushButton *>(name);
        // An ASSERT in a void helper returns only from click, so a missing button fails the test
        // while the calling test body goes on.
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }

    testing::ShellRig rig;
};

TEST_F(CaptureButtons, CaptureSendsClampDelayCaptureAndSevenSecondsLaterSlipEnd)
{
    // The delay goes out as the last byte of the first command, so several values are tried;
    // writes, calls and the start time are reset each pass because the rig lives across passes.
    for (std::int16_t delay : {1, 5, 10, 20}) {
        rig.tcp.writes.clear();
        rig.tcp.calls.clear();
        rig.defs.iClampDelay = delay;
        const Milliseconds start = rig.clock.elapsed();
        std::vector<Milliseconds> sentAt;
        // Each write is stamped with virtual time since this pass began, so {0, 0, 7000} means the
        // first two commands go out at once and the third only after the 7 s wait.
        rig.tcp.beforeTransmit = [&](const Bytes &) { sentAt.push_back(rig.clock.elapsed() - start); };
        click("btnTab2Image");
        EXPECT_EQ(rig.tcp.writes,
                  (Writes{hex("1B 66 00") + byte(std::uint8_t(delay)), hex("1B 77 97 01"), hex("1D 03 03")}));
        EXPECT_EQ(sentAt, (std::vector<Milliseconds>{Milliseconds{0}, Milliseconds{0}, Milliseconds{7000}}))
            << "the wait comes before the slip end";
        EXPECT_EQ(rig.clock.elapsed() - start, Milliseconds{captureWaitMs});
        ASSERT_FALSE(rig.tcp.calls.empty());
        EXPECT_EQ(rig.tcp.calls.front(), "PurgeInComm");
    }
}

TEST_F(CaptureButtons, BusyGuardHoldsCaptureButNotResend)
{
    // With the busy guard held, Capture writes nothing, yet Resend still sends its two commands
    // and waits resendWaitMs; the guard is still held afterwards, so it is released by hand.
    rig.busy.hold();
    click("btnTab2Image");
    EXPECT_TRUE(rig.tcp.writes.empty());

    const Milliseconds start = rig.clock.elapsed();
    click("btnTab2ResendImage");
    EXPECT_EQ(rig.tcp.writes, (Writes{hex("1F 49 0B"), hex("1F 49 06")}));
    EXPECT_EQ(rig.clock.elapsed() - start, Milliseconds{resendWaitMs});
    EXPECT_EQ(rig.tcp.calls.front(), "PurgeInComm");
    EXPECT_TRUE(rig.busy.busy());
    rig.busy.release();
}

} // namespace
} // namespace zel
