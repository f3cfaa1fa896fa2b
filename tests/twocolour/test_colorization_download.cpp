// The colorization file download: chunks read through the bitmap library,
// pauses waited out on virtual time, and the handle closed on every way out.
#include "bmp_builder.h"
#include "link/link_error.h"
#include "maintenance/maintenance_fixture.h"
#include "receipts/colorization_download.h"
#include "receipts/kvbmp_loader.h"
#include "support/link_rig.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

using namespace std::chrono_literals;
using testing::LinkRig;

// Each occurrence in a file is expected to go out as pauseChunk, 31 zero bytes in a write of its
// own.
const std::string marker = "Quelto<PaUsE-pAuSe-PaUsE>otleuQ";
const Bytes pauseChunk(31, '\0');

struct LibraryBox
{
    std::string text;
    std::string title;
};

struct DownloadRig
{
    LinkRig rig;
    test::TempFolder folder;
    std::vector<LibraryBox> libraryBoxes;
    // Boxes the bitmap library would show are collected here rather than displayed, so tests can
    // count them and read their titles.
    KvBmpBatchReader reader{[this](const std::string &text, const std::string &title) {
                                libraryBoxes.push_back({text, title});
                            },
                            KVBMP_LIBRARY};
    std::vector<Milliseconds> writeTimes;
    testing::RecordingDownloadWindow window;

    DownloadRig()
    {
        // Stamps each write with the virtual time before it leaves, so gaps between writes show
        // where the download waited.
        rig.serial.beforeTransmit = [this](const Bytes &) { writeTimes.push_back(rig.clock.elapsed()); };
    }

    ColorizationDownload download(const std::string &content)
    {
        // The file is written fresh on each call, at the same name the window events expect.
        test::writeFile(folder / "chromlet.cpb", content);
        return downloadColorizationFile(rig.link, rig.prompter, window, batchReaderCalls(reader),
                                        (folder / "chromlet.cpb").string());
    }
};

TEST(ColorizationDownload, SendsEachChunkAndWaitsForThePrinterAtEveryPause)
{
    const struct
    {
        const char *name;
        std::string file;
        std::vector<Bytes> writes;
        // Each entry is a write index, and the wait comes before that write: in "data, a pause,
        // data" write 1, the pause chunk, goes out only after the wait.
        std::vector<std::size_t> afterWait; // writes that follow a wait for the printer
    } cases[] = {
        {"empty file", "", {}, {}},
        {"data, a pause, data", "abc" + marker + "def", {"abc", pauseChunk, "def"}, {1}},
        {"250 bytes", std::string(250, 'd'), {Bytes(100, 'd'), Bytes(100, 'd'), Bytes(50, 'd')}, {}},
        {"a multiple of 100 bytes", std::string(200, 'e'), {Bytes(100, 'e'), Bytes(100, 'e')}, {}},
        {"90 bytes then a pause", std::string(90, 'n') + marker, {Bytes(90, 'n'), pauseChunk}, {1}},
        {"a pause first", marker + "xyz", {pauseChunk, "xyz"}, {0}},
        {"two pauses in a row", marker + marker, {pauseChunk, pauseChunk}, {0, 1}},
        {"bytes of every value", hex("00 1B FF 0A 80"), {hex("00 1B FF 0A 80")}, {}},
    };
    for (const auto &c : cases) {
        DownloadRig download;
        EXPECT_EQ(download.download(c.file), ColorizationDownload::Sent) << c.name;
        EXPECT_EQ(download.rig.serial.writes, c.writes) << c.name;
        EXPECT_TRUE(download.libraryBoxes.empty()) << c.name;
        EXPECT_EQ(download.window.events,
                  (std::vector<std::string>{"show " + (download.folder / "chromlet.cpb").string(), "unload"}))
            << c.name;
        for (std::size_t i = 0; i < download.writeTimes.size(); ++i) {
            // The first write is measured from time zero, so a wait before it also counts.
            const Milliseconds before = i == 0 ? 0ms : download.writeTimes[i - 1];
            const bool waited = std::find(c.afterWait.begin(), c.afterWait.end(), i) != c.afterWait.end();
            // The wait for the printer begins with a fixed second.
            EXPECT_EQ(download.writeTimes[i] - before >= 1000ms, waited) << c.name << ", write " << i;
        }
    }
}

TEST(ColorizationDownload, AFileThatCannotBeOpenedSendsNothingAndReportsOnce)
{
    DownloadRig download;
    const ColorizationDownload outcome = downloadColorizationFile(
        download.rig.link, download.rig.prompter, download.window, batchReaderCalls(download.reader),
        (download.folder / "missing.cpb").string());
    // An open failure is reported by the library box alone, and the download window is never
    // shown.
    EXPECT_EQ(outcome, ColorizationDownload::NotOpened);
    EXPECT_TRUE(download.rig.serial.writes.empty());
    ASSERT_EQ(download.libraryBoxes.size(), 1u);
    EXPECT_EQ(download.libraryBoxes[0].title, "BatchMode Open for Read");
    EXPECT_FALSE(download.window.shown);
}

// A reader that hands out scripted chunks and records the calls.
struct ScriptedReader
{
    struct Chunk
    {
        std::int32_t result;
        Bytes bytes;
        std::int32_t length; // as the reader reports it
        bool box = false;    // the library shows its box during this read
    };
    // Handed out front first, one per read; when none are left a read returns 0, which ends the
    // file.
    std::deque<Chunk> chunks;
    std::vector<std::int32_t> closed;
    std::size_t boxes = 0;

    // Open always yields handle 7, close records the handle it gets, and the last call reports how
    // many library boxes reads have shown.
    BatchReaderCalls calls()
    {
        return {[](const std::string &) { return 7; },
                [this](std::int32_t, char *buffer, std::int32_t &length, std::int32_t &pause) {
                    // Always no pause, so every pause in these tests comes from the file's
                    // content.
                    pause = 0;
                    if (chunks.empty())
                        return 0;
                    const Chunk chunk = chunks.front();
                    chunks.pop_front();
                    std::copy(chunk.bytes.begin(), chunk.bytes.end(), buffer);
                    // The reported length is kept apart from the bytes so a test can report a
                    // length that the bytes do not match.
                    if (chunk.result != 0)
                        length = chunk.length;
                    boxes += chunk.box;
                    return chunk.result;
                },
                [this](std::int32_t handle) {
                    closed.push_back(handle);
                    return 1;
                },
                [this] { return boxes; }};
    }
};

TEST(ColorizationDownload, AReadErrorEndsTheDownloadAsFailedKeepingWhatWasSent)
{
    const struct
    {
        const char *what;
        std::deque<ScriptedReader::Chunk> chunks;
        std::vector<Bytes> writes;
    } cases[] = {
        {"the first read", {{0, "", 0, true}, {1, "never", 5}}, {}},
        {"a later read", {{1, "first", 5}, {0, "", 0, true}, {1, "never", 5}}, {"first"}},
    };
    for (const auto &c : cases) {
        LinkRig rig;
        ScriptedReader reader;
        reader.chunks = c.chunks;
        testing::RecordingDownloadWindow window;
        EXPECT_EQ(downloadColorizationFile(rig.link, rig.prompter, window, reader.calls(), "c.cpb"),
                  ColorizationDownload::ReadFailed)
            << c.what;
        EXPECT_EQ(rig.serial.writes, c.writes) << c.what;
        // Closed exactly once whichever read fails.
        EXPECT_EQ(reader.closed, std::vector<std::int32_t>{7}) << c.what;
        EXPECT_FALSE(window.shown) << c.what;
    }
}

TEST(ColorizationDownload, AFileThatFailsOnReadSendsNothingAndReportsOnce)
{
    // Opens as a regular file; reading its first bytes fails.
    DownloadRig download;
    // Relies on /proc being present, as on Linux.
    std::filesystem::create_symlink("/proc/self/mem", download.folder / "chromlet.cpb");
    EXPECT_EQ(downloadColorizationFile(download.rig.link, download.rig.prompter, download.window,
                                       batchReaderCalls(download.reader),
                                       (download.folder / "chromlet.cpb").string()),
              ColorizationDownload::ReadFailed);
    EXPECT_TRUE(download.rig.serial.writes.empty());
    ASSERT_EQ(download.libraryBoxes.size(), 1u);
    EXPECT_EQ(download.libraryBoxes[0].title, "BatchMode Read");
}

TEST(ColorizationDownload, AChunkLongerThanAskedIsRefused)
{
    // Any length above 100 or below zero is refused; the chunk before it has gone out and the one
    // after never does.
    for (std::int32_t length : {101, 4000, -1}) {
        LinkRig rig;
        ScriptedReader reader;
        reader.chunks = {{1, "ok", 2}, {1, "", length}, {1, "after", 5}};
        rig.prompter.answers.push_back(MessageAnswer::Ok);
        testing::RecordingDownloadWindow window;
        EXPECT_EQ(downloadColorizationFile(rig.link, rig.prompter, window, reader.calls(), "c.cpb"),
                  ColorizationDownload::BadChunk);
        EXPECT_FALSE(window.shown);
        EXPECT_EQ(rig.serial.writes, std::vector<Bytes>{"ok"}) << length;
        // One box titled for the download, answered by the scripted Ok.
        ASSERT_EQ(rig.prompter.shown.size(), 1u);
        EXPECT_EQ(rig.prompter.shown[0].title, "Legacy Colorization");
        EXPECT_EQ(reader.closed, std::vector<std::int32_t>{7});
    }
}

TEST(ColorizationDownload, EventsQueuedWhileAChunkGoesOutRunBeforeTheNextRead)
{
    LinkRig rig;
    ScriptedReader reader;
    reader.chunks = {{1, "one", 3}, {1, "two", 3}, {1, "three", 5}};
    // Each write queues an event (a click, a repaint) to run at once.
    int eventsRun = 0;
    // Schedules an action at zero delay, due at once, which runs only when the download lets
    // events run.
    rig.serial.beforeTransmit = [&](const Bytes &) { rig.clock.after(0ms, [&eventsRun] { ++eventsRun; }); };
    std::vector<int> eventsRunAtRead;
    BatchReaderCalls calls = reader.calls();
    // The original read is captured by value before calls.read is replaced, so the wrapper does
    // not call itself.
    calls.read = [&, read = calls.read](std::int32_t handle, char *buffer, std::int32_t &length,
                                        std::int32_t &pause) {
        eventsRunAtRead.push_back(eventsRun);
        return read(handle, buffer, length, pause);
    };
    testing::RecordingDownloadWindow window;
    EXPECT_EQ(downloadColorizationFile(rig.link, rig.prompter, window, calls, "c.cpb"),
              ColorizationDownload::Sent);
    // Four reads, the three chunks and the read that finds none, each seeing the events of every
    // earlier write.
    EXPECT_EQ(eventsRunAtRead, (std::vector<int>{0, 1, 2, 3}));
    // Letting events run never moves virtual time, so no write here waited.
    EXPECT_EQ(rig.clock.elapsed(), 0ms);
}

TEST(ColorizationDownload, ALinkFailureStillClosesTheFile)
{
    LinkRig rig;
    ScriptedReader reader;
    reader.chunks = {{1, "one", 3}, {1, "two", 3}};
    // The second write fails, and the download is expected to throw LinkError out of the call.
    rig.serial.beforeTransmit = [&](const Bytes &bytes) { rig.serial.failTransmit = bytes == "two"; };
    testing::RecordingDownloadWindow window;
    EXPECT_THROW(downloadColorizationFile(rig.link, rig.prompter, window, reader.calls(), "c.cpb"),
                 LinkError);
    EXPECT_EQ(reader.closed, std::vector<std::int32_t>{7});
    // The window is still unloaded even though the call left by an exception.
    EXPECT_EQ(window.events, (std::vector<std::string>{"show c.cpb", "unload"}));
}

} // namespace
} // namespace zel
