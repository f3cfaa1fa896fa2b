// The receipt frame: order of the start commands and the busy box, the busy
// guard, the UK body choice and a link failure in the middle of a document.
#include "link/commands.h"
#include "receipt_models.h"
#include "receipts/atm_receipt.h"
#include "receipts/receipt_frame.h"
#include "shell/busy_state.h"
#include "shell/job_frame.h"
#include "shell/print_message.h"
#include "support/link_rig.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace zel {
namespace {

using testing::allModels;
using testing::defsFor;

// A link on fakes, the busy state with its box, and a log of what happened
// in order: each write with whether the box showed at that moment.
struct FrameRig
{
    // The busy state is shown as the pointer, so each test can check that QGuiApplication's
    // override cursor has been cleared at the end.
    FrameRig()
    {
        showBusyStateAsPointer(busy);
        // Each write is logged as "W" and its hex, with " box" added while the box shows; once
        // writeCount reaches failAtWrite, that write and every later one fail.
        rig.serial.beforeTransmit = [this](const Bytes &data) {
            log.push_back("W " + toHex(data) + (box.boxShown() ? " box" : ""));
            if (failAtWrite > 0 && ++writeCount >= failAtWrite)
                rig.serial.failTransmit = true;
        };
    }

    // Both bodies only log: the ordinary body records whether the box showed when it ran, and the
    // UK body records "uk body".
    ReceiptJob job(ReceiptBoxOrder order)
    {
        return ReceiptJob{order, [this] { log.push_back(box.boxShown() ? "body box" : "body"); },
                          [this] { log.push_back("uk body"); }};
    }

    // Returns what runReceiptJob returns: false when the job was refused because another job held
    // the box.
    bool run(const ReceiptJob &job) { return runReceiptJob(box, rig.prompter, rig.link, defs, job); }

    testing::LinkRig rig;
    GlobalDefs defs = defsFor(allModels[0]);
    BusyState busy;
    // The box shares the rig's busy state; its callback does nothing.
    PrintMessage box{busy, [] {}};
    std::vector<std::string> log;
    int failAtWrite = 0; // 1-based; 0 never
    int writeCount = 0;
};

TEST(ReceiptFrame, StartCommandsAndBoxComeInTheButtonsOrder)
{
    // With AfterStationSelect, the two start writes go out without the box; with First, the box is
    // up before ESC @. In both orders the body runs inside the box.
    const struct
    {
        ReceiptBoxOrder order;
        std::vector<std::string> log;
    } cases[] = {
        {ReceiptBoxOrder::AfterStationSelect, {"W 1B 40", "W 1B 63 30 02", "body box"}},
        {ReceiptBoxOrder::First, {"W 1B 40 box", "W 1B 63 30 02 box", "body box"}},
    };
    for (const auto &c : cases) {
        FrameRig frame;
        EXPECT_TRUE(frame.run(frame.job(c.order)));
        EXPECT_EQ(frame.log, c.log);
        EXPECT_FALSE(frame.box.boxShown());
        EXPECT_FALSE(frame.busy.busy());
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_TRUE(frame.rig.prompter.shown.empty());
    }
}

TEST(ReceiptFrame, HoldsTheBusyStateFromTheFirstCommandOn)
{
    FrameRig frame;
    std::vector<bool> busyAtWrite;
    // Replacing beforeTransmit drops the logging and the failure counter; only the busy flag at
    // each of the two start writes is kept.
    frame.rig.serial.beforeTransmit = [&](const Bytes &) { busyAtWrite.push_back(frame.busy.busy()); };
    frame.run(frame.job(ReceiptBoxOrder::AfterStationSelect));
    EXPECT_EQ(busyAtWrite, (std::vector<bool>{true, true}))
        << "a click let through during ESC @ would start a second job";
}

TEST(ReceiptFrame, GuardedButtonDoesNothingWhileAnotherJobRuns)
{
    for (ReceiptBoxOrder order : {ReceiptBoxOrder::AfterStationSelect, ReceiptBoxOrder::First}) {
        FrameRig frame;
        // The box started here holds one level of busy depth; a refused run must leave that depth
        // at 1, the box showing, and nothing logged or written.
        frame.box.PrtMsgStart(); // another job shows the box
        EXPECT_FALSE(frame.run(frame.job(order)));
        EXPECT_TRUE(frame.log.empty());
        EXPECT_TRUE(frame.rig.serial.writes.empty());
        EXPECT_TRUE(frame.box.boxShown()) << "the other job's box stays";
        EXPECT_EQ(frame.busy.depth(), 1);
        frame.box.PrtMsgEnd();
    }
}

TEST(ReceiptFrame, UkBodyRunsOnlyInTheUkEditionOnK310)
{
    const struct
    {
        bool ukEdition;
        int model; // index in allModels
        const char *body;
    } cases[] = {
        {true, 4, "uk body"},   // K310
        {true, 0, "body box"},  // K360
        {true, 6, "body box"},  // K330
        {false, 4, "body box"}, // K310 without the edition
    };
    for (const auto &c : cases) {
        FrameRig frame;
        frame.defs = defsFor(allModels[c.model]);
        frame.defs.bUkEdition = c.ukEdition;
        frame.run(frame.job(ReceiptBoxOrder::AfterStationSelect));
        EXPECT_EQ(frame.log, (std::vector<std::string>{"W 1B 40", "W 1B 63 30 02", c.body}))
            << allModels[c.model].name << (c.ukEdition ? " UK" : "");
    }
}

TEST(ReceiptFrame, ButtonWithoutUkBodyRunsItsOwnInTheUkEdition)
{
    FrameRig frame;
    frame.defs = defsFor(allModels[4]);
    frame.defs.bUkEdition = true;
    ReceiptJob job = frame.job(ReceiptBoxOrder::AfterStationSelect);
    // With no UK body, a K310 in the UK edition falls back to the ordinary body.
    job.ukBody = nullptr;
    frame.run(job);
    EXPECT_EQ(frame.log.back(), "body box");
}

TEST(ReceiptFrame, LinkFailureClosesTheBoxAndShowsOneMessage)
{
    const struct
    {
        const char *what;
        ReceiptBoxOrder order;
        int failAtWrite;
        std::size_t writesSent;
    } cases[] = {
        {"mid-document", ReceiptBoxOrder::AfterStationSelect, 8, 7},
        {"at ESC @, before the box", ReceiptBoxOrder::AfterStationSelect, 1, 0},
        {"mid-document, box first", ReceiptBoxOrder::First, 5, 4},
    };
    for (const auto &c : cases) {
        FrameRig frame;
        frame.failAtWrite = c.failAtWrite;
        frame.rig.prompter.answers.push_back(MessageAnswer::Ok);
        // The empty third member leaves the job with no UK body; its body is the real ATM receipt,
        // so the failure comes in the middle of a document.
        ReceiptJob job{c.order, [&] { ATMrecpt(frame.rig.link, frame.defs); }, {}};
        // The run still returns true: the job was accepted, and the failure is reported through
        // one message rather than through the return value.
        EXPECT_TRUE(frame.run(job)) << c.what;

        EXPECT_EQ(frame.rig.serial.writes.size(), c.writesSent) << c.what;
        ASSERT_EQ(frame.rig.prompter.shown.size(), 1u) << c.what;
        const Message &shown = frame.rig.prompter.shown.front();
        // The message must be the link failure message built from the fake transport's own reason
        // text.
        EXPECT_EQ(shown, linkFailureMessage("the fake transport's connection is closed")) << c.what;
        EXPECT_FALSE(frame.box.boxShown()) << c.what;
        EXPECT_FALSE(frame.busy.busy()) << c.what;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << c.what;
    }
}

TEST(ReceiptFrame, BoxIsClosedWhenTheMessageShows)
{
    FrameRig frame;
    frame.failAtWrite = 3;
    // Both flags start true, so the test also fails if the prompter is never called.
    bool boxShownAtMessage = true;
    bool busyAtMessage = true;
    // A prompter that records the box and busy state at the moment the message is shown, then
    // answers Ok.
    struct SeeingPrompter final : Prompter
    {
        std::function<void()> onShow;
        MessageAnswer show(const Message &) override
        {
            onShow();
            return MessageAnswer::Ok;
        }
    } prompter;
    prompter.onShow = [&] {
        boxShownAtMessage = frame.box.boxShown();
        busyAtMessage = frame.busy.busy();
    };
    ReceiptJob job{ReceiptBoxOrder::AfterStationSelect, [&] { ATMrecpt(frame.rig.link, frame.defs); }, {}};
    runReceiptJob(frame.box, prompter, frame.rig.link, frame.defs, job);
    EXPECT_FALSE(boxShownAtMessage);
    EXPECT_FALSE(busyAtMessage);
}

} // namespace
} // namespace zel
