// "Stop" during the self-running demo's wait for the paper status answer, on
// the main window with the link fakes in virtual time: the cycle still waits
// for its answer with the program busy, so the answer is never read by the
// next job as its own (the flash erase's verification, a diagnostics value).
#include "link/commands.h"
#include "receipts/demo_buttons.h"
#include "receipts/self_running_demo.h"
#include "shell/maintenance.h"
#include "shell/query_printer.h"
#include "shell/shell_rig.h"
#include "sim/rules.h"

#include <QPushButton>
#include <gtest/gtest.h>

namespace zel {
namespace {

using namespace std::chrono_literals;

const Bytes paperStatusRequest = hex("1B 76");
const Bytes eraseCommand = hex("1D 40 31");

struct DemoStopRig : testing::ShellRig
{
    DemoStopRig()
    {
        defs.bModelK360 = true;
        defs.sModelName = "K360";
        defs.iEraseWaitCount = 5;
        attachSpeedTestAndDemo(window);
    }

    QPushButton &button(const char *name) { return *window.findChild<QPushButton *>(name); }

    // The printer answers the paper status request `late`; Stop, and a click
    // on `other`, come half a second into the first wait.
    void startAndStop(Milliseconds late, const char *other)
    {
        serial.answer(paperStatusRequest, hex("00"), late);
        serial.beforeTransmit = [this, other](const Bytes &data) {
            if (data != paperStatusRequest)
                return;
            clock.after(500ms, [this, other] {
                button("CmdStop1").click();
                button(other).click();
            });
        };
        button("CmdStart1").click();
        serial.beforeTransmit = nullptr;
    }
};

TEST(DemoStop, TheLateAnswerIsNotTakenForTheFlashEraseVerification)
{
    for (const Milliseconds late : {1500ms, 3000ms}) {
        SCOPED_TRACE(late.count());
        DemoStopRig rig;
        rig.startAndStop(late, "cmdEraseFlash");
        EXPECT_EQ(rig.clock.elapsed(), late) << "the stopped cycle ends with its answer";
        EXPECT_EQ(rig.serial.written().find(eraseCommand), Bytes::npos) << "no erase while the demo waits";
        EXPECT_FALSE(rig.busy.busy());

        // The printer never confirms the erase.
        rig.prompter.answers = {MessageAnswer::Yes, MessageAnswer::Ok};
        rig.button("cmdEraseFlash").click();
        EXPECT_EQ(rig.prompter.shown,
                  (std::vector<Message>{eraseWarningMessage("K360"), eraseFailureMessage("K360")}));
    }
}

TEST(DemoStop, AfterStopASilentPrinterEndsTheWaitAtItsLimitWithOneBox)
{
    DemoStopRig rig;
    rig.prompter.answers = {MessageAnswer::Ok};
    rig.serial.beforeTransmit = [&](const Bytes &data) {
        if (data == paperStatusRequest)
            rig.clock.after(500ms, [&] { rig.button("CmdStop1").click(); });
    };
    rig.button("CmdStart1").click();
    EXPECT_EQ(rig.clock.elapsed(), Milliseconds{demoAnswerWaitMs});
    const Message silent{"The printer did not answer the paper status request within 20 seconds.\n"
                         "Check the printer and its connection.",
                         "Printer Link Error", MessageIcon::Exclamation, MessageButtons::Ok};
    EXPECT_EQ(rig.prompter.shown, std::vector<Message>{silent});
    EXPECT_FALSE(rig.busy.busy());
    EXPECT_TRUE(rig.button("CmdStart1").isEnabled());
}

TEST(DemoStop, TheLateAnswerIsNotTakenForADiagnosticsValue)
{
    const sim::PrinterIdentity identity;
    const std::array<std::string, 11> values = {
        identity.serialNumber, identity.classModel + " ", identity.bootFirmware,   identity.flashFirmware,
        identity.receiptLines, identity.knifeCuts,        identity.slipCharacters, identity.micrReads,
        identity.hoursOn,      identity.flashCycles,      identity.coverOpenings};
    for (const Milliseconds late : {1500ms, 3000ms}) {
        SCOPED_TRACE(late.count());
        DemoStopRig rig;
        // Each query is answered 400 ms after it went out.
        for (const PrinterQuery &query : printerQueries())
            rig.serial.answer(cmd::printerQuery(query.code), sim::queryAnswer(identity, query.code), 400ms);
        rig.startAndStop(late, "cmdRemoteDiag");
        rig.button("cmdRemoteDiag").click();

        const Bytes printed = rig.serial.written();
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NE(printed.find(Bytes(printerQueries()[i].label) + values[i] + "\n"), Bytes::npos)
                << printerQueries()[i].label << values[i];
        EXPECT_TRUE(rig.prompter.shown.empty());
    }
}

} // namespace
} // namespace zel
