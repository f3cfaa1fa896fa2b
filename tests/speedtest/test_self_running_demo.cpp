// The self-running demo on the link fakes in virtual time: the cycles'
// streams per model and edition, Stop between and during documents, a
// silent printer and a link that fails in the middle of a cycle.
#include "demo_streams.h"
#include "link/link_error.h"
#include "receipts/receipt_models.h"
#include "receipts/self_running_demo.h"
#include "support/link_rig.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

using namespace std::chrono_literals;
using testing::allModels;
using testing::defsFor;
using testing::demoStream;
using testing::DemoVariant;

// Only a write that is exactly these two bytes counts as a request; every hook below compares
// whole writes with `==`.
const Bytes paperStatusRequest = hex("1B 76");

// The members are declared in the order they are built: `rig` and `defs` must exist before `demo`,
// which is constructed on `rig.link` and `defs`.
struct DemoRig
{
    // With no argument, the rig uses the defs of the first model in `allModels`.
    explicit DemoRig(GlobalDefs startDefs = defsFor(allModels[0])) : defs(std::move(startDefs)) {}

    // Calls `action` when the program sends its n-th paper status request (1-based).
    void onStatusRequest(int n, std::function<void()> action)
    {
        // This replaces any earlier transmit hook, so a test that later sets its own
        // `beforeTransmit` drops this one. `requests` keeps counting after the n-th request, and
        // AnAnswerJustBeforeTheTimeOut reads that count.
        rig.serial.beforeTransmit = [this, n, action = std::move(action)](const Bytes &data) {
            if (data == paperStatusRequest && ++requests == n)
                action();
        };
    }

    testing::LinkRig rig;
    GlobalDefs defs;
    SelfRunningDemo demo{rig.link, defs};
    int requests = 0;
};

// The second field is true exactly for the models that are not thermal; the partner field is
// always false here.
DemoVariant variantOf(const testing::ModelCase &model)
{
    return {model.name, !model.thermal, false};
}

TEST(SelfRunningDemo, EachModelPrintsItsCycleUntilStop)
{
    for (const testing::ModelCase &model : allModels) {
        DemoRig rig(defsFor(model));
        rig.rig.serial.answer(paperStatusRequest, hex("00"));
        // Stop runs just before the second request is sent, so that request still goes out and the
        // stream holds two whole cycles.
        rig.onStatusRequest(2, [&] { rig.demo.Stop(); });
        rig.demo.Start();
        const test::StreamComparison result =
            test::compareWrites(demoStream(variantOf(model), 2), rig.rig.serial.writes);
        EXPECT_TRUE(result) << model.name << ": " << result.report;
        EXPECT_EQ(rig.defs.lDemoRunning, 0) << model.name;
    }
}

TEST(SelfRunningDemo, PartnerEditionsChangeTheNameTheSloganAndTheContactBlock)
{
    // Each case sets one model flag and one partner flag through member pointers; the RQ120 case
    // is the only one where the partner field of the expected stream is false.
    const struct
    {
        const char *model;
        bool GlobalDefs::*modelFlag;
        bool GlobalDefs::*partnerFlag;
        bool twoHeads;
        bool partner;
    } cases[] = {
        {"K360", &GlobalDefs::bModelK360, &GlobalDefs::bModelRQ110, false, true},
        {"K310", &GlobalDefs::bModelK310, &GlobalDefs::bModelRQ110, false, true},
        {"K310", &GlobalDefs::bModelK310, &GlobalDefs::bModelRQ120, true, false},
        {"K310", &GlobalDefs::bModelK310, &GlobalDefs::bModelRQ130, false, true},
        {"K310", &GlobalDefs::bModelK310, &GlobalDefs::bModelRQ140, true, true},
    };
    for (const auto &c : cases) {
        GlobalDefs defs;
        defs.*c.modelFlag = true;
        defs.*c.partnerFlag = true;
        defs.sModelName = c.model;
        DemoRig rig(defs);
        rig.rig.serial.answer(paperStatusRequest, hex("00"));
        // Stopping at the first request leaves a single cycle to compare.
        rig.onStatusRequest(1, [&] { rig.demo.Stop(); });
        rig.demo.Start();
        const test::StreamComparison result =
            test::compareWrites(demoStream({c.model, c.twoHeads, c.partner}, 1), rig.rig.serial.writes);
        EXPECT_TRUE(result) << c.model << " twoHeads " << c.twoHeads << ": " << result.report;
    }
}

TEST(SelfRunningDemo, EachCyclePurgesBeforeItsRequestAndNeverReadsTheAnswer)
{
    DemoRig rig;
    rig.rig.serial.answer(paperStatusRequest, hex("00"));
    rig.onStatusRequest(3, [&] { rig.demo.Stop(); });
    rig.demo.Start();

    // The link's operations, without its looks at the busy line and the count.
    std::vector<std::string> calls;
    // `CommIsBusy` and `InputDataLen` are dropped because the wait loop polls them between the
    // operations whose order is checked.
    for (const std::string &call : rig.rig.serial.calls)
        if (call != "CommIsBusy" && call != "InputDataLen")
            calls.push_back(call);
    int purges = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i] != "PurgeInComm")
            continue;
        ++purges;
        // A purge as the last call would leave no call to compare, so the index is guarded first.
        ASSERT_LT(i + 1, calls.size());
        EXPECT_EQ(calls[i + 1], "Transmit") << "the purge comes right before the request";
    }
    EXPECT_EQ(purges, 3);
    EXPECT_EQ(rig.rig.serial.callCount("ReadData"), 0);
    // The last answer is left for the next job's purge.
    EXPECT_EQ(rig.rig.serial.waiting(), 1u);
}

TEST(SelfRunningDemo, StopWhileWaitingEndsTheDemoWithTheAnswer)
{
    // Answers come 500 ms after each request; Stop at 1200 ms falls into the
    // third cycle's wait, which still lasts until its answer at 1500 ms.
    DemoRig rig;
    rig.rig.serial.answer(paperStatusRequest, hex("00"), 500ms);
    // The clock is virtual, so Stop fires at exactly 1200 ms of simulated time.
    rig.rig.clock.after(1200ms, [&] { rig.demo.Stop(); });
    rig.demo.Start();
    EXPECT_TRUE(test::compareWrites(demoStream(variantOf(allModels[0]), 3), rig.rig.serial.writes));
    EXPECT_EQ(rig.rig.clock.elapsed(), 1500ms);
    EXPECT_EQ(rig.rig.serial.writes.back(), paperStatusRequest) << "nothing follows the last request";
}

TEST(SelfRunningDemo, StopDuringAReceiptFinishesThatReceiptOnly)
{
    // Stop at the model name of the first or of the second receipt.
    for (int stopInCycle : {1, 2}) {
        DemoRig rig;
        rig.rig.serial.answer(paperStatusRequest, hex("00"), 300ms);
        int models = 0;
        // Stop is triggered on the write of the model name itself, so the receipt under way
        // completes; its request is sent and its answer awaited. For example, stopInCycle 2 gives
        // 2 × 300 ms = 600 ms.
        rig.rig.serial.beforeTransmit = [&](const Bytes &data) {
            if (data == "K360" && ++models == stopInCycle)
                rig.demo.Stop();
        };
        rig.demo.Start();
        const test::StreamComparison result =
            test::compareWrites(demoStream(variantOf(allModels[0]), stopInCycle), rig.rig.serial.writes);
        EXPECT_TRUE(result) << "stop in cycle " << stopInCycle << ": " << result.report;
        EXPECT_EQ(rig.rig.clock.elapsed(), stopInCycle * 300ms) << "the last request's answer is waited for";
        EXPECT_EQ(rig.defs.lDemoRunning, 0);
    }
}

TEST(SelfRunningDemo, ASilentPrinterEndsTheDemoAfterTheWait)
{
    // No answer is configured, so the wait runs its full limit and Start throws.
    DemoRig rig;
    try {
        rig.demo.Start();
        FAIL() << "a printer that never answers must end the demo";
    } catch (const LinkError &error) {
        EXPECT_NE(std::string(error.what()).find("did not answer"), std::string::npos) << error.what();
    }
    EXPECT_EQ(rig.rig.clock.elapsed(), Milliseconds{demoAnswerWaitMs});
    EXPECT_TRUE(test::compareWrites(demoStream(variantOf(allModels[0]), 1), rig.rig.serial.writes));
    EXPECT_EQ(rig.defs.lDemoRunning, 0);
    // After the time-out, Timer1 is expected to be off and its interval 1000 ms.
    EXPECT_FALSE(rig.rig.link.Timer1().Enabled());
    EXPECT_EQ(rig.rig.link.Timer1().Interval(), 1000);
}

TEST(SelfRunningDemo, AnAnswerJustBeforeTheTimeOutKeepsTheDemoGoing)
{
    DemoRig rig;
    // An answer one millisecond inside the limit counts as an answer, so a second cycle starts and
    // Stop ends it.
    rig.rig.serial.answer(paperStatusRequest, hex("00"), Milliseconds{demoAnswerWaitMs - 1});
    rig.onStatusRequest(2, [&] { rig.demo.Stop(); });
    EXPECT_NO_THROW(rig.demo.Start());
    EXPECT_EQ(rig.requests, 2);
}

TEST(SelfRunningDemo, ALinkFailureInACycleEndsTheDemo)
{
    DemoRig rig;
    rig.rig.serial.answer(paperStatusRequest, hex("00"));
    int models = 0;
    // Setting `failTransmit` before the second model name makes that write fail; the second cycle
    // throws before reaching its request.
    rig.rig.serial.beforeTransmit = [&](const Bytes &data) {
        if (data == "K360" && ++models == 2)
            rig.rig.serial.failTransmit = true;
    };
    EXPECT_THROW(rig.demo.Start(), LinkError);
    EXPECT_EQ(rig.defs.lDemoRunning, 0);
    EXPECT_EQ(rig.rig.serial.written().find(paperStatusRequest),
              rig.rig.serial.written().rfind(paperStatusRequest))
        << "one full cycle before the failure";
}

TEST(SelfRunningDemo, AbandonedWhileWaitingSendsNothingMore)
{
    DemoRig rig;
    // Nothing answers; `abandon` at 5 s ends the wait early without throwing.
    rig.rig.clock.after(5s, [&] { rig.demo.abandon(); });
    EXPECT_NO_THROW(rig.demo.Start());
    EXPECT_EQ(rig.rig.clock.elapsed(), 5s);
    EXPECT_TRUE(test::compareWrites(demoStream(variantOf(allModels[0]), 1), rig.rig.serial.writes));
    EXPECT_EQ(rig.defs.lDemoRunning, 0);

    // A window that closed keeps the demo from starting again.
    const std::size_t sent = rig.rig.serial.writes.size();
    rig.demo.Start();
    EXPECT_EQ(rig.rig.serial.writes.size(), sent);
}

TEST(SelfRunningDemo, AbandonedDuringAReceiptStopsAtOnce)
{
    DemoRig rig;
    rig.rig.serial.beforeTransmit = [&](const Bytes &data) {
        // Abandon is requested as this write begins, yet the write still goes out and is the last
        // one.
        if (data == "Printer\n")
            rig.demo.abandon();
    };
    EXPECT_NO_THROW(rig.demo.Start());
    ASSERT_FALSE(rig.rig.serial.writes.empty());
    EXPECT_EQ(rig.rig.serial.writes.back(), "Printer\n");
    // No purge means the cycle never reached its status request.
    EXPECT_EQ(rig.rig.serial.callCount("PurgeInComm"), 0);
}

} // namespace
} // namespace zel
