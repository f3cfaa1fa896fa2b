/*
 * Tests CUsbPort through PortRig, which supplies a fake backend, a sleeper that records pauses and
 * a recorder of message boxes. Covered are the device search over two interface classes, settings
 * read from a temporary user hive, pipe opening and time-outs, reads with their pause and failure
 * counter, writes, closes guarded by named mutexes, and NamedMutex itself across threads and
 * processes. Backend calls are logged as strings such as "enumerate 1", "probe path" and "open
 * path\PIPEnn". Tests compare that log in order and take it, so each check sees only new calls.
 * OpenRig opens both pipes first, so read, write and close tests start from a found device.
 */
#include "named_mutex.h"
#include "port_rig.h"
#include "port_settings.h"
#include "temporary_registry.h"

#include <fstream>
#include <future>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace zel::test;
namespace usb = zel::usb;
using usb::ReadOutcome;

namespace {

// Text of the box shown once a search gives up without finding a device.
const std::string noDevice = "Failed to Get UsbDeviceFileName";

// Expected box text for an errno value, as the system words it.
std::string systemText(int error)
{
    return std::system_category().message(error);
}

// Concatenates block times over; for example a two-call block repeated 5 times gives ten calls,
// one pair per search attempt.
std::vector<std::string> repeated(std::vector<std::string> block, int times)
{
    std::vector<std::string> all;
    for (int i = 0; i < times; ++i)
        all.insert(all.end(), block.begin(), block.end());
    return all;
}

// With no devices, each of five attempts enumerates both classes and then pauses 1000 ms, and the
// box appears only once, after the last attempt.
TEST(UsbPortSearch, FiveEmptyAttemptsPauseAfterEachThenShowTheBox)
{
    PortRig rig;
    EXPECT_FALSE(rig.port.OpenWritePipe());
    EXPECT_EQ(rig.sleeper->taken(), (std::vector<long>{1000, 1000, 1000, 1000, 1000}));
    EXPECT_EQ(rig.backend->takeCalls(), repeated({"enumerate 1", "enumerate 2"}, 5));
    EXPECT_EQ(rig.boxes.take(), (std::vector{infoBox("KvUsb - open_file #1", noDevice)}));
    EXPECT_FALSE(rig.port.writePipeOpen());
}

TEST(UsbPortSearch, ASearchACloseStopsEndsWithoutTheBoxAndOneThatRunsOutShowsIt)
{
    const std::vector<long> fivePauses(5, 1000);
    const struct
    {
        const char *what;
        // Which pause calls SetStopEvent, counted from 1.
        int closedInPause; // 0: no close
        std::vector<long> pauses;
        bool box;
    } cases[] = {
        {"no close", 0, fivePauses, true},
        {"a close in the first pause", 1, {1000}, false},
        {"a close in the last pause", 5, fivePauses, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PortRig rig;
        int pause = 0;
        // duringPause runs inside each recorded pause. A stop in pause 1 ends the search after one
        // attempt; a stop in pause 5 still ends it after all five pauses but suppresses the box.
        rig.sleeper->duringPause = [&] {
            if (++pause == c.closedInPause)
                rig.port.SetStopEvent();
        };
        EXPECT_FALSE(rig.port.OpenReadPipe());
        EXPECT_EQ(rig.sleeper->taken(), c.pauses);
        EXPECT_EQ(rig.backend->takeCalls(),
                  repeated({"enumerate 1", "enumerate 2"}, static_cast<int>(c.pauses.size())));
        EXPECT_EQ(rig.boxes.take(), c.box ? std::vector{infoBox("KvUsb - open_file #1", noDevice)}
                                          : std::vector<zel::com::MessageBoxRequest>{});
        EXPECT_FALSE(rig.port.readPipeOpen());

        // The next open clears the stop event and searches afresh.
        rig.port.ClearStopEvent();
        // Giving the first class a path makes the fresh search succeed on its first attempt.
        rig.backend->printClass.paths = {"/dev/usb/lp0"};
        EXPECT_TRUE(rig.port.OpenReadPipe());
        EXPECT_TRUE(rig.boxes.take().empty());
    }
}

TEST(UsbPortSettings, AreReadFromTheUserHiveOrTheFileAndLineThatFailIsSaid)
{
    const struct
    {
        const char *what;
        const char *hive;
        std::filesystem::path deviceRoot;
        std::vector<std::uint16_t> vendorIds;
        bool readable;
    } cases[] = {
        {"typed as the README shows",
         "[Software\\Quelto\\KvUsb]\nVendorIds=sz:1fc9, 0dd4\nDeviceRoot=sz:/srv/printer\n",
         "/srv/printer",
         {0x1fc9, 0x0dd4},
         true},
        {"a value without its type",
         "[Software\\Quelto\\KvUsb]\nDeviceRoot=sz:/srv/printer\nVendorIds=1fc9, 0dd4\n",
         "/",
         {},
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const TemporaryRegistry hive;
        // The settings are read from user.reg in the temporary hive's folder.
        std::ofstream(hive.folder() / "user.reg") << c.hive;
        ::testing::internal::CaptureStderr();
        const usb::PortSettings settings = usb::readPortSettings();
        // Stderr is captured to check the diagnostic printed for an unreadable file.
        const std::string written = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(settings.deviceRoot, c.deviceRoot);
        EXPECT_EQ(settings.vendorIds, c.vendorIds);
        const std::string why =
            c.readable ? ""
                       : "The settings under Software\\Quelto\\KvUsb were not read: registry: " +
                             (hive.folder() / "user.reg").string() + ": value without type on line 3";
        EXPECT_EQ(settings.unreadable, why);
        // The same reason goes to stderr with a prefix and a newline, and only when the file was
        // unreadable.
        EXPECT_EQ(written, c.readable ? "" : "ZelUsb: " + why + "\n");

        // Passing the unreadable text to the rig makes the no-device box append it on a new line
        // after the usual text.
        PortRig rig(std::chrono::milliseconds(10000), settings.unreadable);
        EXPECT_FALSE(rig.port.OpenWritePipe());
        EXPECT_EQ(rig.boxes.take(), (std::vector{infoBox("KvUsb - open_file #1",
                                                         c.readable ? noDevice : noDevice + "\n" + why)}));
    }
}

TEST(UsbPortSearch, FindsTheFirstInterfaceThatOpensInClassOrder)
{
    struct Case
    {
        const char *what;
        std::vector<std::string> printClass, secondClass;
        std::map<std::string, int> probeErrors;
        std::vector<std::string> calls;
        std::vector<zel::com::MessageBoxRequest> boxes;
    };
    // The first class is listed and probed before the second is enumerated. A probe error shows
    // the OpenOneDevice #4 box with the system text, and the search moves on to the next path or
    // the next class. The write pipe opens as PIPE01.
    const Case cases[] = {
        {"only the second class",
         {},
         {"usb:1-2:1.0"},
         {},
         {"enumerate 1", "enumerate 2", "probe usb:1-2:1.0", "open usb:1-2:1.0\\PIPE01"},
         {}},
        {"first class before the second",
         {"/dev/usb/lp0"},
         {"usb:1-2:1.0"},
         {},
         {"enumerate 1", "probe /dev/usb/lp0", "open /dev/usb/lp0\\PIPE01"},
         {}},
        {"a busy interface is passed over",
         {"/dev/usb/lp0", "/dev/usb/lp1"},
         {},
         {{"/dev/usb/lp0", EBUSY}},
         {"enumerate 1", "probe /dev/usb/lp0", "probe /dev/usb/lp1", "open /dev/usb/lp1\\PIPE01"},
         {infoBox("KvUsb - OpenOneDevice #4", systemText(EBUSY))}},
        {"then the second class",
         {"/dev/usb/lp0"},
         {"usb:1-2:1.0"},
         {{"/dev/usb/lp0", EACCES}},
         {"enumerate 1", "probe /dev/usb/lp0", "enumerate 2", "probe usb:1-2:1.0",
          "open usb:1-2:1.0\\PIPE01"},
         {infoBox("KvUsb - OpenOneDevice #4", systemText(EACCES))}},
    };
    for (const Case &c : cases) {
        PortRig rig;
        rig.backend->printClass.paths = c.printClass;
        rig.backend->secondClass.paths = c.secondClass;
        rig.backend->probeErrors = c.probeErrors;
        EXPECT_TRUE(rig.port.OpenWritePipe()) << c.what;
        EXPECT_EQ(rig.backend->takeCalls(), c.calls) << c.what;
        EXPECT_EQ(rig.boxes.take(), c.boxes) << c.what;
        // A search that succeeds on its first attempt takes no pause.
        EXPECT_TRUE(rig.sleeper->taken().empty()) << c.what;
    }
}

TEST(UsbPortSearch, FailuresToListDevicesShowTheirBoxes)
{
    PortRig rig;
    // Both listing failures show a box on each of the five attempts, giving ten boxes at indices 0
    // to 9, and the no-device box makes eleven.
    rig.backend->printClass.setError = ENOMEM;
    rig.backend->secondClass.enumerationError = EIO;
    EXPECT_FALSE(rig.port.OpenReadPipe());
    const auto boxes = rig.boxes.take();
    ASSERT_EQ(boxes.size(), 11u);
    EXPECT_EQ(boxes[0], infoBox("KvUsb - OpenUsbDevice", systemText(ENOMEM)));
    EXPECT_EQ(boxes[1], infoBox("KvUsb - OpenUsbDevice #2", systemText(EIO)));
    EXPECT_EQ(boxes[10], infoBox("KvUsb - open_file #1", noDevice));
}

TEST(UsbPortPipes, TheReadPipeGetsItsTimeOutsAtEveryOpening)
{
    PortRig rig;
    rig.backend->printClass.paths = {"/dev/usb/lp0"};
    ASSERT_TRUE(rig.port.OpenReadPipe());
    // Opening an already open read pipe neither searches again nor creates a second pipe.
    ASSERT_TRUE(rig.port.OpenReadPipe());
    ASSERT_EQ(rig.backend->readPipes.size(), 1u) << "an open pipe is not searched again";
    // The exact time-out record the read pipe receives, compared as a whole.
    const usb::TimeoutRecord expected = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0,    0,    0, 0,
                                         0,    0,    0x0A, 0,    0, 0, 0x10, 0x27, 0, 0};
    EXPECT_EQ(rig.backend->readPipes[0]->timeouts, (std::vector{expected}));

    ASSERT_TRUE(rig.port.OpenWritePipe());
    // The write pipe receives no time-outs, and it opens as PIPE01.
    EXPECT_TRUE(rig.backend->writePipes[0]->timeouts.empty());
    EXPECT_EQ(rig.backend->takeCalls().back(), "open /dev/usb/lp0\\PIPE01");

    EXPECT_TRUE(rig.port.CloseReadPipe());
    // Reopening after a close creates a new pipe, and it gets the same record.
    ASSERT_TRUE(rig.port.OpenReadPipe());
    ASSERT_EQ(rig.backend->readPipes.size(), 2u);
    EXPECT_EQ(rig.backend->readPipes[1]->timeouts, (std::vector{expected}));
}

TEST(UsbPortPipes, APipeThatWillNotOpenAfterTheSearchFailsWithoutABox)
{
    PortRig rig;
    rig.backend->printClass.paths = {"/dev/usb/lp0"};
    // openError applies after a successful probe, so the search finds the device but the pipe
    // fails to open, and no box is shown for that.
    rig.backend->openError = EBUSY;
    EXPECT_FALSE(rig.port.OpenWritePipe());
    EXPECT_FALSE(rig.port.writePipeOpen());
    EXPECT_TRUE(rig.boxes.take().empty());
}

// A port with both pipes open on one printer.
struct OpenRig : PortRig
{
    // closeWait is the limit that closes wait for their mutex. Both pipes open on one path, and
    // the call log is then emptied so tests see only their own calls.
    explicit OpenRig(std::chrono::milliseconds closeWait = std::chrono::milliseconds(10000))
        : PortRig(closeWait)
    {
        backend->printClass.paths = {"/dev/usb/lp0"};
        EXPECT_TRUE(port.OpenWritePipe());
        EXPECT_TRUE(port.OpenReadPipe());
        backend->takeCalls();
        readPipe = backend->readPipes.at(0);
        writePipe = backend->writePipes.at(0);
    }
    // count goes in as the 16-byte buffer size and comes back as the number of bytes read, which
    // sizes the returned string.
    std::string read(bool &succeeded)
    {
        std::uint8_t buffer[16] = {};
        std::size_t count = sizeof buffer;
        succeeded = port.Read(buffer, count);
        return std::string(reinterpret_cast<char *>(buffer), count);
    }
    std::shared_ptr<FakePipe> readPipe, writePipe;
};

TEST(UsbPortRead, OutcomesPausesAndTheFailureCounter)
{
    struct Step
    {
        ReadOutcome outcome;
        std::string bytes;
        bool succeeds;
        std::vector<long> pauses;
    };
    const struct
    {
        // Per case, the 1000 ms pause comes only on the first failure after an at-once read. A
        // Completed read does not reset that, so a later failure does not pause again. A Stopped
        // read after an at-once read also pauses.
        const char *what;
        std::vector<Step> steps;
    } cases[] = {
        {"data at once", {{ReadOutcome::AtOnce, "ab", true, {}}}},
        {"first failure after an at-once read pauses, the next does not",
         {{ReadOutcome::AtOnce, "a", true, {}},
          {ReadOutcome::Failed, "", false, {1000}},
          {ReadOutcome::Failed, "", false, {}}}},
        {"a read that waited does not reset the counter",
         {{ReadOutcome::AtOnce, "a", true, {}},
          {ReadOutcome::Failed, "", false, {1000}},
          {ReadOutcome::Completed, "b", true, {}},
          {ReadOutcome::Failed, "", false, {}}}},
        {"a read ended by stop after an at-once read also pauses",
         {{ReadOutcome::AtOnce, "", true, {}}, {ReadOutcome::Stopped, "", false, {1000}}}},
    };
    for (const auto &c : cases) {
        OpenRig rig;
        for (const Step &step : c.steps) {
            rig.readPipe->scriptRead(step.outcome, step.bytes);
            bool succeeded = false;
            const std::string got = rig.read(succeeded);
            EXPECT_EQ(succeeded, step.succeeds) << c.what;
            EXPECT_EQ(got, step.succeeds ? step.bytes : "") << c.what;
            EXPECT_EQ(rig.sleeper->taken(), step.pauses) << c.what;
        }
        EXPECT_TRUE(rig.boxes.take().empty()) << c.what;
        // No read outcome in these cases closes the read pipe.
        EXPECT_EQ(rig.readPipe->closes, 0) << c.what;
    }
}

TEST(UsbPortRead, AClosedReadPipeFailsAtOnceWithoutBoxOrPause)
{
    PortRig rig;
    // The failure counter is global, so it is reset here to show that a closed pipe leaves it
    // untouched.
    usb::readFailureCounter() = 0;
    std::uint8_t buffer[4];
    std::size_t count = sizeof buffer;
    EXPECT_FALSE(rig.port.Read(buffer, count));
    // On failure count is set to 0, so no stale bytes are reported.
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(rig.sleeper->taken().empty());
    EXPECT_TRUE(rig.boxes.take().empty());
    EXPECT_EQ(usb::readFailureCounter(), 0);
}

TEST(UsbPortRead, AGoneDeviceClosesBothPipesAndIsSearchedAgain)
{
    OpenRig rig;
    // Gone with ENODEV closes both pipes, not only the read pipe.
    rig.readPipe->scriptRead(ReadOutcome::Gone, "", ENODEV);
    bool succeeded = true;
    EXPECT_EQ(rig.read(succeeded), "");
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(rig.readPipe->closes, 1);
    EXPECT_EQ(rig.writePipe->closes, 1);
    EXPECT_FALSE(rig.port.readPipeOpen());
    EXPECT_FALSE(rig.port.writePipeOpen());
    EXPECT_TRUE(rig.boxes.take().empty()) << "the read mutex was free for the closes";

    ASSERT_TRUE(rig.port.OpenReadPipe());
    // The next open searches afresh, and the read pipe opens as PIPE00.
    EXPECT_EQ(rig.backend->takeCalls(),
              (std::vector<std::string>{"enumerate 1", "probe /dev/usb/lp0", "open /dev/usb/lp0\\PIPE00"}));
}

TEST(UsbPortRead, StopEndsAWaitingRead)
{
    OpenRig rig;
    usb::readFailureCounter() = 1;
    auto reading = std::async(std::launch::async, [&] {
        bool succeeded = true;
        rig.read(succeeded);
        return succeeded;
    });
    // Spins under the fake pipe's mutex until the read has reached the pipe, so the stop ends a
    // read that is already waiting rather than one not yet begun.
    while (true) {
        const std::lock_guard lock(rig.readPipe->mutex);
        if (rig.readPipe->reads == 1)
            break;
        std::this_thread::yield();
    }
    rig.port.SetStopEvent();
    // The 20-second limit turns a hang into a failure.
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(reading.get());
}

TEST(UsbPortRead, StopEndsAWaitForTheReadMutexWithoutABox)
{
    OpenRig rig;
    // Same name and lock folder as the port's read mutex, so holding it on another thread blocks
    // the read before it reaches the pipe.
    usb::NamedMutex other("KvUsbReadMutex", rig.folder.path() / "locks");
    int error = 0;
    std::promise<void> held, release;
    std::thread holder([&] {
        ASSERT_EQ(other.lock(std::nullopt, nullptr, error), usb::LockResult::Obtained);
        held.set_value();
        release.get_future().wait();
        other.unlock();
    });
    held.get_future().wait();
    auto reading = std::async(std::launch::async, [&] {
        bool succeeded = true;
        rig.read(succeeded);
        return succeeded;
    });
    rig.port.SetStopEvent();
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "the close would hang";
    EXPECT_FALSE(reading.get());
    // Zero reads on the pipe shows the stop ended the wait for the mutex, not a read.
    EXPECT_EQ(rig.readPipe->reads, 0);
    EXPECT_TRUE(rig.boxes.take().empty());
    release.set_value();
    holder.join();
}

// A write that writes nothing gives the Write #2 box. A partial write gives Write #3, with the
// system text, or with a byte count when no error was set: 2 of the 5 bytes.
TEST(UsbPortWrite, ResultsAndBoxes)
{
    const struct
    {
        const char *what;
        std::optional<usb::WriteResult> result;
        bool succeeds;
        std::vector<zel::com::MessageBoxRequest> boxes;
    } cases[] = {
        {"all written", std::nullopt, true, {}},
        {"fails", usb::WriteResult{0, EIO}, false, {infoBox("KvUsb - Write #2", systemText(EIO))}},
        {"fails part way",
         usb::WriteResult{2, EPIPE},
         false,
         {infoBox("KvUsb - Write #3", systemText(EPIPE))}},
        {"short without an error",
         usb::WriteResult{2, 0},
         false,
         {infoBox("KvUsb - Write #3", "Only 2 of 5 bytes were written.")}},
    };
    for (const auto &c : cases) {
        OpenRig rig;
        if (c.result)
            rig.writePipe->scriptWrite(*c.result);
        const std::uint8_t data[5] = {0x1B, 0x40, 0x00, 0xFF, 0x0A};
        EXPECT_EQ(rig.port.Write(data, sizeof data), c.succeeds) << c.what;
        // The expected string is built with an explicit length of 5, so the embedded zero byte is
        // kept and the whole buffer is checked as one write.
        EXPECT_EQ(rig.writePipe->written, (std::vector<std::string>{std::string("\x1B\x40\x00\xFF\x0A", 5)}))
            << c.what;
        EXPECT_EQ(rig.boxes.take(), c.boxes) << c.what;
    }
}

TEST(UsbPortWrite, AClosedWritePipeFailsWithoutABox)
{
    PortRig rig;
    const std::uint8_t data[1] = {0x40};
    EXPECT_FALSE(rig.port.Write(data, 1));
    EXPECT_TRUE(rig.boxes.take().empty());
    // A write on a closed pipe makes no backend call at all.
    EXPECT_TRUE(rig.backend->takeCalls().empty()) << "a write does not open the pipe";
}

// Holds a named mutex on another thread until released.
class MutexHolder
{
public:
    // Returns only once the other thread holds the mutex. held lives on this stack, and the thread
    // uses it only before that wait ends.
    MutexHolder(const std::string &name, const std::filesystem::path &folder) : mutex_(name, folder)
    {
        std::promise<void> held;
        thread_ = std::thread([&] {
            int error = 0;
            EXPECT_EQ(mutex_.lock(std::nullopt, nullptr, error), usb::LockResult::Obtained);
            held.set_value();
            release_.get_future().wait();
            mutex_.unlock();
        });
        held.get_future().wait();
    }
    // Lets the holding thread unlock, then joins it, so the mutex is free once the holder is gone.
    ~MutexHolder()
    {
        release_.set_value();
        thread_.join();
    }

private:
    usb::NamedMutex mutex_;
    std::promise<void> release_;
    std::thread thread_;
};

TEST(UsbPortClose, ClosesWaitForTheirMutexWithinTheLimit)
{
    // A 200 ms close wait keeps the held-mutex cases short.
    OpenRig rig(std::chrono::milliseconds(200));
    {
        MutexHolder writer("KvUsbWriteMutex", rig.folder.path() / "locks");
        // With the write mutex held elsewhere, the close gives up at the limit, leaves the pipe
        // open and shows its box.
        EXPECT_FALSE(rig.port.CloseWritePipe());
        EXPECT_TRUE(rig.port.writePipeOpen());
        EXPECT_EQ(rig.boxes.take(),
                  (std::vector{infoBox("KvUsb - CloseWritePipe #2", "Unable to close the write pipe.")}));
    }
    // Once the holder is gone, both closes succeed.
    EXPECT_TRUE(rig.port.CloseWritePipe());
    EXPECT_TRUE(rig.port.CloseReadPipe());
    {
        MutexHolder reader("KvUsbReadMutex", rig.folder.path() / "locks");
        EXPECT_TRUE(rig.port.CloseReadPipe()) << "a closed read pipe needs no mutex";
        EXPECT_TRUE(rig.boxes.take().empty());
        MutexHolder writer("KvUsbWriteMutex", rig.folder.path() / "locks");
        EXPECT_FALSE(rig.port.CloseWritePipe()) << "a closed write pipe still waits for its mutex";
        EXPECT_EQ(rig.boxes.take(),
                  (std::vector{infoBox("KvUsb - CloseWritePipe #2", "Unable to close the write pipe.")}));
    }
}

TEST(UsbPortClose, AFailedCloseShowsTheSystemText)
{
    OpenRig rig;
    rig.readPipe->closeError = EIO;
    EXPECT_FALSE(rig.port.CloseReadPipe());
    EXPECT_EQ(rig.boxes.take(), (std::vector{infoBox("KvUsb - CloseReadPipe #3", systemText(EIO))}));
    EXPECT_FALSE(rig.port.readPipeOpen()) << "the descriptor is released either way";
}

// A child process takes the lock, reports through a pipe and then pauses. The parent must time out
// while the child lives, and must obtain the lock once the child is killed.
TEST(NamedMutex, ExcludesAnotherProcessUntilItEnds)
{
    TemporaryFolder folder;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Ends with the test, whatever assertion stops it first.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        usb::NamedMutex mutex("KvUsbWriteMutex", folder.path());
        int error = 0;
        if (mutex.lock(std::nullopt, nullptr, error) != usb::LockResult::Obtained)
            _exit(1);
        const char one = 1;
        // One byte tells the parent the lock is held.
        [[maybe_unused]] auto written = write(ready[1], &one, 1);
        pause();
        _exit(0);
    }
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    usb::NamedMutex mutex("KvUsbWriteMutex", folder.path());
    ASSERT_EQ(mutex.creationError(), 0);
    int error = 0;
    EXPECT_EQ(mutex.lock(std::chrono::milliseconds(100), nullptr, error), usb::LockResult::TimedOut);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(mutex.lock(std::chrono::seconds(20), nullptr, error), usb::LockResult::Obtained)
        << "a dead holder leaves nothing abandoned";
    mutex.unlock();
    close(ready[0]);
    close(ready[1]);
}

TEST(NamedMutex, ALockFolderThatOthersCanReachIsRefused)
{
    TemporaryFolder folder;
    std::filesystem::create_directory(folder.path() / "open");
    // perms::all leaves the lock folder open to every user, which NamedMutex refuses with EACCES.
    std::filesystem::permissions(folder.path() / "open", std::filesystem::perms::all);
    usb::NamedMutex mutex("KvUsbReadMutex", folder.path() / "open");
    EXPECT_EQ(mutex.creationError(), EACCES);
    int error = 0;
    EXPECT_EQ(mutex.lock(std::nullopt, nullptr, error), usb::LockResult::Failed);
    EXPECT_EQ(error, EACCES);

    BoxRecorder boxes;
    // A port whose lock folder is refused shows the CUsbPort box when built. A later Write fails
    // with the Write #1 box carrying the same error.
    usb::CUsbPort port(std::make_shared<FakeBackend>(), usb::UsbPortOptions{folder.path() / "open"});
    EXPECT_EQ(boxes.take(), (std::vector{infoBox("KvUsb - CUsbPort", systemText(EACCES))}));
    const std::uint8_t data[1] = {0};
    EXPECT_FALSE(port.Write(data, 1));
    EXPECT_EQ(boxes.take(), (std::vector{infoBox("KvUsb - Write #1", systemText(EACCES))}));
}

} // namespace
