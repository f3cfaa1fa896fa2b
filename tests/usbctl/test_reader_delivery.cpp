// Closes, reopens and releases of the control while its reader delivers
// OnComm: on the reader's own thread (a host without an apartment) and
// carried to the host's thread (a host in an apartment).
#include "control_fixture.h"
#include "registered_control.h"

#include <optional>

using namespace zel::com;
using namespace zel::test;
namespace usb = zel::usb;

namespace {

// Dispatch ids of the properties these tests set and read; they match the ids the type library
// test expects for PortOpen, InBufferCount, Output, RThreshold and OutBufferCount.
constexpr DISPID PortOpen = 2, InBufferCount = 3, Output = 11, RThreshold = 12, OutBufferCount = 15;
// Short names for the two OnComm codes that the tests compare against sink.commEvents.
constexpr std::int16_t CTS = usb::comEvCTS, CD = usb::comEvCD;
// The scode that a put opening an already open port carries in its exception; the tests compare it
// with exception.scode, while the put itself answers DISP_E_EXCEPTION.
constexpr HRESULT portAlreadyOpen = code(0x80041F45);

// A flag raised on one thread and awaited on another; raising it also wakes
// the pump of the apartment given.
class Signal
{
public:
    // Sets the flag and wakes every waiter. When an apartment is given, it also posts an empty
    // task, so a thread blocked in that apartment's pumpUntil runs its done check again and sees
    // the flag.
    void raise(const std::shared_ptr<Apartment> &wake = nullptr)
    {
        {
            // Notified under the lock: the waiter may destroy the signal as soon as it sees it raised.
            const std::lock_guard lock(mutex_);
            raised_ = true;
            changed_.notify_all();
        }
        if (wake)
            wake->post([] {});
    }
    bool isRaised()
    {
        const std::lock_guard lock(mutex_);
        return raised_;
    }
    // Blocks for up to 20 seconds and returns false on timeout, so a test fails instead of
    // hanging. The predicate also covers a raise that came before the wait began.
    bool wait()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return raised_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool raised_ = false;
};

// Counts the OnComm calls that are inside the sink at the same time.
struct Overlap
{
    // inside counts the handlers running now. most keeps the highest value inside ever reached, so
    // a test that asserts most == 1 shows that no two deliveries overlapped.
    std::atomic<int> inside{0};
    std::atomic<int> most{0};

    // Raises most to now without a lock. A failed compare_exchange reloads seen, and the loop ends
    // once most is at least now. For example, with two threads entering, now is 1 and 2; in either
    // order, most ends at 2.
    void enter()
    {
        const int now = ++inside;
        int seen = most;
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
    }
    void leave() { --inside; }
};

// The host's apartment, telling when a call has been carried to it.
class WatchedApartment final : public Apartment
{
public:
    // Hands the task to the wrapped pump before raising posted. A test can therefore wait until a
    // call from the reader has been queued on the host's thread, not merely run on the reader's.
    void post(std::function<void()> task) override
    {
        inner_.post(std::move(task));
        posted.raise();
    }
    bool pumpUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout) override
    {
        return inner_.pumpUntil(done, timeout);
    }

    // Raised by the first post and never reset, so later posts leave it raised.
    Signal posted;

private:
    PumpApartment inner_;
};

// Waits, inside a handler on the reader's thread, until the reader has been
// stopped: the port's stop event is set.
void waitUntilStopped(FakeDevicePort &port)
{
    // Waits on the port's own mutex and condition, so it sees stopped as soon as the reader is
    // stopped. The 20 second limit turns a reader that is never stopped into a failed expectation
    // instead of a hang.
    std::unique_lock lock(port.mutex);
    EXPECT_TRUE(port.changed.wait_for(lock, std::chrono::seconds(20), [&] { return port.stopped; }))
        << "the reader was never stopped";
}

// How often the long cases repeat: ZEL_USB_REPEAT, else the default given.
int repeatCount(int fallback)
{
    // A missing, zero, negative or non-numeric value (atoi gives 0) falls back to the default:
    // "50" gives 50, and "abc" gives the fallback.
    const char *chosen = std::getenv("ZEL_USB_REPEAT");
    const int count = chosen ? std::atoi(chosen) : 0;
    return count > 0 ? count : fallback;
}

// Waits, inside a handler, until the host's thread runs its apartment: it does
// while it waits for the reader in a close or an open, and otherwise only
// when the test pumps.
void waitForTheHostToPump(const std::shared_ptr<Apartment> &host)
{
    // Shared with the posted task, so the signal outlives this frame if the wait times out and the
    // task runs later.
    auto pumped = std::make_shared<Signal>();
    // Posted from the handler's thread. It runs only when the host's thread pumps its apartment,
    // so the raise shows that the host was pumping at that moment.
    host->post([pumped] { pumped->raise(); });
    EXPECT_TRUE(pumped->wait()) << "the host's thread never ran its apartment";
}

// Connects sink to the control's OnComm without keeping a reference to the
// control, for tests in which the control goes.
void advise(IDispatch *control, IUnknown *sink)
{
    // Unlike EventConnection, the connection made here is never ended: the cookie is dropped. The
    // sink stays connected until the control itself goes, and both interfaces obtained are
    // released before returning.
    IConnectionPointContainer *container = nullptr;
    ASSERT_EQ(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void **>(&container)),
              S_OK);
    IConnectionPoint *point = nullptr;
    ASSERT_EQ(container->FindConnectionPoint(usb::DIID__IUsbCommEvents, &point), S_OK);
    std::uint32_t cookie = 0;
    EXPECT_EQ(point->Advise(sink, &cookie), S_OK);
    point->Release();
    container->Release();
}

// A control open on a fake printer, with a sink connected outside any
// apartment, so that its handler runs on the reader's thread.
struct HandlerOnTheReader
{
    // The body runs after all members are built, so the fake port is already attached when the
    // port is opened, and every test starts with a reader running.
    HandlerOnTheReader() { EXPECT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK); }

    Control control;
    EventSink sink{control.dispatch};
    // Optional so that a test can reset it, ending the sink's connection before it lets the
    // control go.
    std::optional<EventConnection> connection{std::in_place, control.dispatch, &sink};
    std::shared_ptr<FakeDevicePort> port = control.attachFakePort();
};

class ReaderDelivery : public RegisteredControlSuite
{
protected:
    void SetUp() override
    {
        // Any message box fails the test but answers Ok, so the code under test never blocks on
        // one; TearDown restores the previous handler.
        previousHandler = setMessageBoxHandler([](const MessageBoxRequest &request) {
            ADD_FAILURE() << "unexpected box " << request.caption << ": " << request.text;
            return MessageAnswer::Ok;
        });
    }
    void TearDown() override
    {
        setMessageBoxHandler(std::move(previousHandler));
        // Leaves any apartment a test joined, including one a failed assertion left early, so the
        // next test does not start inside it.
        leaveApartment();
    }

    MessageBoxHandler previousHandler;
};

} // namespace

TEST_F(ReaderDelivery, TheLastReleaseInsideAHandlerEndsOnceTheReaderHasEnded)
{
    // Runs once with the handler on the reader's thread, and once with the host in an apartment.
    // In the second run the handler is carried to this thread and runs only while the pump below
    // runs.
    for (const bool hostInApartment : {false, true}) {
        SCOPED_TRACE(hostInApartment ? "handler carried to the host's thread"
                                     : "handler on the reader's thread");
        const auto apartment = std::make_shared<PumpApartment>();
        if (hostInApartment)
            joinApartment(apartment);
        Control control;
        EventSink sink(control.dispatch);
        advise(control.dispatch, &sink);
        Signal gone;
        {
            auto port = control.attachFakePort();
            // Destruction of the fake port marks the control's end. Raising with the apartment
            // wakes the pump below, so it rechecks gone.
            port->onDestroyed = [&] { gone.raise(apartment); };
            ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
            // The handler drops the only reference to the control. The null check keeps a later
            // event from releasing a second time.
            sink.onEvent = [&] {
                if (control.dispatch) {
                    control.dispatch->Release();
                    control.dispatch = nullptr;
                }
            };
            // The block closes before the wait, so the test's own port pointer is gone and the
            // port can go with the control.
            port->offer("a");
        }
        // With an apartment, the handler runs only while this thread pumps, so the test pumps
        // until the port is gone rather than blocking on the signal.
        if (hostInApartment)
            EXPECT_TRUE(apartment->pumpUntil([&] { return gone.isRaised(); }, std::chrono::seconds(20)));
        else
            EXPECT_TRUE(gone.wait());
        EXPECT_EQ(sink.commEvents, (std::vector<std::int16_t>{CTS})) << "nothing after the last release";
        EXPECT_EQ(sink.references, 1u) << "the sink was let go";
        ASSERT_EQ(sink.threads.size(), 1u);
        // The handler ran on this thread exactly when it was carried to the host's apartment.
        EXPECT_EQ(sink.threads[0] == std::this_thread::get_id(), hostInApartment);
        leaveApartment();
    }
}

TEST_F(ReaderDelivery, ACloseFromTheHostWaitsForTheHandlerOnTheReaderAndNothingFollowsIt)
{
    HandlerOnTheReader rig;
    auto &[control, sink, connection, port] = rig;
    const auto apartment = std::make_shared<PumpApartment>();
    joinApartment(apartment);

    // Tells the handler how far the host has got: Closed once the close has returned, Reopened
    // once the open has too.
    enum Phase { Open, Closed, Reopened };
    std::atomic<Phase> phase{Open};
    std::atomic<int> eventsWhileClosed{0};
    // Starts true, so the expectation below also fails if the handler never reaches the line that
    // sets it.
    std::atomic<bool> closeHadReturned{true};
    Overlap overlap;
    Signal entered;
    sink.onEvent = [&] {
        overlap.enter();
        if (phase == Closed)
            ++eventsWhileClosed;
        // Only the first event blocks. It waits until the host pumps, which the host does while
        // its close waits for this reader. If the close had not waited, the phase would already
        // have moved on from Open.
        if (!entered.isRaised()) {
            entered.raise();
            waitForTheHostToPump(apartment);
            closeHadReturned = phase != Open;
        }
        overlap.leave();
    };
    port->offer("a");
    // The close begins only after the handler is inside, so the close always meets a running
    // handler.
    ASSERT_TRUE(entered.wait());
    EXPECT_EQ(control.put(PortOpen, Variant::ofBool(false)).result, S_OK);
    phase = Closed;
    ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
    phase = Reopened;
    port->deliver("b");
    apartment->runPending(); // frees a handler still waiting, should the close not have waited

    EXPECT_FALSE(closeHadReturned) << "the close returned before the handler";
    EXPECT_EQ(eventsWhileClosed, 0);
    EXPECT_EQ(overlap.most, 1) << "two readers delivered at once";
    EXPECT_EQ(sink.commEvents, (std::vector<std::int16_t>{CTS, CD}))
        << "CD comes from the new reader only: the closed one raised nothing more";
    EXPECT_EQ(control.put(PortOpen, Variant::ofBool(false)).result, S_OK);
}

TEST_F(ReaderDelivery, ACloseInsideAHandlerEndsTheEventsAndTheReadersUseOfThePipes)
{
    // Each case chooses whether the event whose handler closes the port comes from a good read or
    // a failed one, and what each sink should have seen by the reopen.
    const struct
    {
        const char *what;
        bool failedRead; // the event comes from a failed read (lines down), else from a good one (up)
        std::vector<std::int16_t> events;
        std::vector<std::int16_t> secondSinkEvents; // connected after the one that closes
    } cases[] = {
        {"lines going up", false, {CTS}, {}},
        {"lines going down", true, {CTS, CD, CTS}, {CTS, CD}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Control control;
        EventSink sink(control.dispatch);
        EventSink second(control.dispatch);
        EventConnection connection(control.dispatch, &sink);
        EventConnection secondConnection(control.dispatch, &second);
        auto port = control.attachFakePort();
        ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
        if (c.failedRead)
            port->deliver("a");
        Signal closed;
        // Closes from inside the reader's own delivery. The isRaised check keeps later events from
        // closing again.
        sink.onEvent = [&] {
            if (closed.isRaised())
                return;
            EXPECT_EQ(control.put(PortOpen, Variant::ofBool(false)).result, S_OK) << "returns at once";
            closed.raise();
        };
        if (c.failedRead) {
            // A false outcome makes the fake port's next read fail. It is pushed under the port's
            // mutex and notified, so the waiting reader sees it.
            const std::lock_guard lock(port->mutex);
            port->outcomes.push_back(false);
            port->changed.notify_all();
        } else {
            port->offer("b");
        }
        ASSERT_TRUE(closed.wait());
        // Opening again waits until the closed reader has ended.
        ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
        EXPECT_EQ(sink.commEvents, c.events);
        EXPECT_EQ(second.commEvents, c.secondSinkEvents) << "no call after the close, not even to the next sink";
        // One open of the read pipe for each PortOpen. Had the closed reader opened it again, the
        // count would be 3.
        EXPECT_EQ(port->readOpens, 2) << "the closed reader did not open the read pipe again";
        EXPECT_EQ(control.put(PortOpen, Variant::ofBool(false)).result, S_OK);
    }
}

TEST_F(ReaderDelivery, AReopenRightAfterACloseInsideAHandlerWaitsForTheClosedReader)
{
    const struct
    {
        const char *what;
        bool handlerReopens; // after the host's open has begun to wait for the closed reader
        HRESULT hostsOpen;
    } cases[] = {
        {"the host reopens", false, S_OK},
        {"the handler reopens first: the waiting open answers Port already open", true, portAlreadyOpen},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        HandlerOnTheReader rig;
        auto &[control, sink, connection, port] = rig;
        const auto apartment = std::make_shared<PumpApartment>();
        joinApartment(apartment);

        Overlap overlap;
        Signal closed;
        sink.onEvent = [&] {
            overlap.enter();
            if (!closed.isRaised()) {
                EXPECT_EQ(control.put(PortOpen, Variant::ofBool(false)).result, S_OK);
                closed.raise();
                waitForTheHostToPump(apartment); // the host's open waits for this reader meanwhile
                if (c.handlerReopens) {
                    EXPECT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
                }
            }
            overlap.leave();
        };
        port->offer("a");
        ASSERT_TRUE(closed.wait());
        // The host's open waits for the closed reader. In the second case the handler's open gets
        // in first, so this put answers DISP_E_EXCEPTION carrying portAlreadyOpen.
        const Call open = control.put(PortOpen, Variant::ofBool(true));
        EXPECT_EQ(open.result, c.hostsOpen == S_OK ? S_OK : DISP_E_EXCEPTION);
        EXPECT_EQ(open.exception.scode, c.hostsOpen);
        port->deliver("b");
        ASSERT_EQ(control.put(PortOpen, Variant::ofBool(false)).result, S_OK);
        // Snapshot taken at the close; neither the offer below nor the final release may add to
        // it.
        const std::vector<std::int16_t> atClose = sink.commEvents;
        port->offer("c");
        connection.reset();
        control.dispatch->Release(); // the last reference: the object goes, with every reader there still is
        control.dispatch = nullptr;
        EXPECT_EQ(overlap.most, 1) << "two readers delivered at once";
        EXPECT_EQ(atClose, (std::vector<std::int16_t>{CTS, CD})) << "CD from the reopened port's reader";
        EXPECT_EQ(sink.commEvents, atClose) << "nothing after the close";
        leaveApartment();
    }
}

TEST_F(ReaderDelivery, OutBufferCountIsZeroAfterAnOutputInsideTheBreakEventOfALongOne)
{
    Control control;
    EventSink sink(control.dispatch);
    EventConnection connection(control.dispatch, &sink);
    auto port = control.attachFakePort();
    ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
    // With writes failing, the outputs stay counted as in progress when their break events fire.
    port->writeSucceeds = false;
    sink.onEvent = [&] {
        // Only the first event writes again, so the nested output cannot start another nested one.
        if (sink.commEvents.size() == 1)
            control.put(Output, Variant::ofText(u"0123456789"));
    };
    control.put(Output, Variant::ofText(std::u16string(40000, u'x')));
    EXPECT_EQ(control.number(OutBufferCount), 0);
    control.put(Output, Variant::ofText(u"abc"));
    EXPECT_EQ(control.number(OutBufferCount), 0);
    // 40000 characters exceed 32767, so the first event sees 32767. The 10 written inside it make
    // 40010, still capped, and the later three-character output is seen as 3.
    EXPECT_EQ(sink.outBufferCounts, (std::vector<std::int16_t>{32767, 32767, 3}))
        << "each break event sees the count of the writes in progress, at most 32767";
}

TEST_F(ReaderDelivery, AnOpenWhoseDeviceSearchLetsAHandlerInStartsOneReaderThatReads)
{
    const struct
    {
        const char *what;
        std::vector<bool> handlerSets; // PortOpen, in order
        HRESULT answered;              // the open that searched
    } cases[] = {
        {"the handler opens the port", {true}, portAlreadyOpen},
        {"the handler opens and closes it", {true, false}, S_OK},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Control control;
        auto port = control.attachFakePort();
        bool served = false;
        // Runs inside the host's open while it searches for the device, letting a handler's puts
        // in at that point.
        port->duringSearch = [&] {
            // std::exchange returns the old flag, so only the first search runs the case's puts.
            if (std::exchange(served, true))
                return; // the handler's own open searches too
            for (const bool open : c.handlerSets)
                EXPECT_EQ(control.put(PortOpen, Variant::ofBool(open)).result, S_OK) << open;
        };
        const Call open = control.put(PortOpen, Variant::ofBool(true));
        EXPECT_EQ(open.result, c.answered == S_OK ? S_OK : DISP_E_EXCEPTION);
        EXPECT_EQ(open.exception.scode, c.answered);
        // Either way the port ends open (-1 reads as true): by the handler's open in the first
        // case, and by the host's own in the second.
        EXPECT_EQ(control.number(PortOpen), -1);
        port->deliver("a");
        EXPECT_EQ(control.number(InBufferCount), 1) << "one reader reads";
        EXPECT_EQ(control.put(PortOpen, Variant::ofBool(false)).result, S_OK);
    }
}

TEST_F(ReaderDelivery, AHandlerServedDuringTheLastReleaseLeavesTheObjectToGoOnce)
{
    const struct
    {
        const char *what;
        std::function<void(Control &)> handlerDoes; // through the object the host lets go
    } handlers[] = {
        {"takes and drops a reference",
         [](Control &control) {
             IUnknown *again = nullptr;
             EXPECT_EQ(control.dispatch->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&again)),
                       S_OK);
             again->Release();
         }},
        {"closes and opens the port",
         [](Control &control) {
             EXPECT_EQ(control.put(PortOpen, Variant::ofBool(false)).result, S_OK);
             EXPECT_EQ(control.put(PortOpen, Variant::ofBool(true)).exception.scode, E_UNEXPECTED)
                 << "the object is going";
         }},
    };
    // Each handler runs in both deliveries. When carried to the host, the test never pumps, so the
    // call can run only inside the release below.
    for (const auto &handler : handlers)
        for (const bool marshalled : {false, true}) {
            SCOPED_TRACE(handler.what);
            SCOPED_TRACE(marshalled ? "handler carried to the host's thread"
                                    : "handler on the reader's thread");
            const auto apartment = std::make_shared<WatchedApartment>();
            if (marshalled)
                joinApartment(apartment);
            Control control;
            EventSink sink(control.dispatch);
            advise(control.dispatch, &sink);
            int destroyed = 0;
            auto port = control.attachFakePort();
            port->onDestroyed = [&] { ++destroyed; };
            ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
            Signal entered;
            sink.onEvent = [&] {
                entered.raise();
                if (!marshalled)
                    waitUntilStopped(*port); // the last release has begun
                handler.handlerDoes(control);
            };
            port->offer("a");
            // Carried, the release begins once the call is queued on the host. Otherwise it begins
            // once the handler is inside and waiting for the stop.
            ASSERT_TRUE(marshalled ? apartment->posted.wait() : entered.wait());
            control.dispatch->Release(); // the last reference
            control.dispatch = nullptr;
            // Dropping the test's pointer lets the port go with the control, so destroyed counts
            // the control's end.
            port.reset();
            EXPECT_TRUE(entered.isRaised());
            EXPECT_EQ(destroyed, 1) << "the object went, once, within the release";
            EXPECT_EQ(sink.commEvents, (std::vector<std::int16_t>{CTS}));
            EXPECT_EQ(sink.references, 1u) << "the sink was let go";
            leaveApartment();
        }
}

TEST_F(ReaderDelivery, AHandlerThatClosesOpensClosesAndOpensLeavesOneReaderThatDelivers)
{
    HandlerOnTheReader rig;
    auto &[control, sink, connection, port] = rig;
    Overlap overlap;
    Signal done;
    sink.onEvent = [&] {
        overlap.enter();
        if (!done.isRaised()) {
            // Close, open, close, open within one delivery. Each open starts a reader that must
            // wait for the one before it, and the second close meets such a waiting reader.
            for (const bool open : {false, true, false, true}) {
                EXPECT_EQ(control.put(PortOpen, Variant::ofBool(open)).result, S_OK) << open;
                // Time for the new reader to start waiting for this one, so that
                // the next close finds it waiting; nothing tells when it does.
                std::this_thread::sleep_for(std::chrono::milliseconds(open ? 20 : 0));
            }
            done.raise();
        }
        overlap.leave();
    };
    port->offer("a");
    ASSERT_TRUE(done.wait()) << "the handler's second close never returned";
    port->deliver("b");
    EXPECT_EQ(overlap.most, 1);
    EXPECT_EQ(sink.commEvents, (std::vector<std::int16_t>{CTS, CD}));
    {
        const std::lock_guard lock(port->mutex);
        EXPECT_EQ(port->pauses, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(10)}))
            << "only the last reader's pause after its read: the stopped one left without one";
    }
    EXPECT_EQ(control.put(PortOpen, Variant::ofBool(false)).result, S_OK);
}

TEST_F(ReaderDelivery, ACloseThatWaitedForAReaderWhoseHandlerReopenedLeavesThePipesOpen)
{
    HandlerOnTheReader rig;
    auto &[control, sink, connection, port] = rig;
    Signal entered;
    sink.onEvent = [&] {
        if (entered.isRaised())
            return;
        entered.raise();
        waitUntilStopped(*port); // the host's close waits for this reader
        // This open runs while the host's close is still waiting for this reader, so the close
        // must leave the pipes that the open now owns.
        EXPECT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
    };
    port->offer("a");
    ASSERT_TRUE(entered.wait());
    EXPECT_EQ(control.put(PortOpen, Variant::ofBool(false)).result, S_OK);
    EXPECT_EQ(control.number(PortOpen), -1) << "opened again by the handler";
    {
        const std::lock_guard lock(port->mutex);
        EXPECT_TRUE(port->readOpen && port->writeOpen) << "the pipes belong to the handler's open";
    }
    port->deliver("b");
    EXPECT_EQ(sink.commEvents, (std::vector<std::int16_t>{CTS, CD}));
    EXPECT_EQ(control.put(PortOpen, Variant::ofBool(false)).result, S_OK);
}

TEST_F(ReaderDelivery, EveryReopenDeliversWhatArrivesAfterIt)
{
    HandlerOnTheReader rig;
    auto &[control, sink, connection, port] = rig;
    // A threshold of 1 lets a single received character raise a receive event.
    control.put(RThreshold, Variant::ofShort(1));
    const auto apartment = std::make_shared<PumpApartment>();
    joinApartment(apartment);

    std::mutex mutex;
    std::condition_variable changed;
    int receives = 0;
    unsigned step = 0;
    sink.onEvent = [&] {
        // Only receive events are counted; line events pass straight through.
        if (sink.commEvents.back() != usb::comEvReceive)
            return;
        {
            const std::lock_guard lock(mutex);
            ++receives;
            changed.notify_all();
        }
        // A short pause of varying length, so that the host's close meets the handler at varying points.
        std::this_thread::sleep_for(std::chrono::microseconds(step++ * 7919u % 300u));
    };
    // Waits for up to 20 seconds, under the mutex the handler notifies, until the receive count
    // reaches count.
    auto received = [&](int count) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(20), [&] { return receives >= count; });
    };
    // Closes the rig's open so that every cycle starts from a closed port.
    ASSERT_EQ(control.put(PortOpen, Variant::ofBool(false)).result, S_OK);
    const int cycles = repeatCount(20);
    for (int cycle = 0, expected = 0; cycle < cycles; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
        port->offer("a");
        ASSERT_TRUE(received(++expected));
        ASSERT_EQ(control.put(PortOpen, Variant::ofBool(false)).result, S_OK); // while the handler runs
        // Clears the receive buffer, so the next offer's character is counted from empty.
        control.put(InBufferCount, Variant::ofShort(0));
        ASSERT_EQ(control.put(PortOpen, Variant::ofBool(true)).result, S_OK);
        port->offer("b");
        ASSERT_TRUE(received(++expected)) << "the reopened port delivered nothing";
        ASSERT_EQ(control.put(PortOpen, Variant::ofBool(false)).result, S_OK);
        control.put(InBufferCount, Variant::ofShort(0));
    }
}
