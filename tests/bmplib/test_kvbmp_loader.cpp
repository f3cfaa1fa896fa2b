// The program's binding to the bitmap library: loaded by name at the first
// call, its boxes brought to the program, and a missing library survived.
#include "bmp_builder.h"
#include "named_pipe.h"
#include "receipts/kvbmp_loader.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace zel::test;

namespace {

struct Box
{
    std::string text;
    std::string title;
    friend bool operator==(const Box &, const Box &) = default;
};

struct Chunk
{
    std::string bytes;
    std::int32_t pause;
    friend bool operator==(const Chunk &, const Chunk &) = default;
};

// The program's download loop: length 100 into a buffer of 110 blanks.
std::vector<Chunk> download(zel::KvBmpBatchReader &reader, const std::string &path)
{
    std::vector<Chunk> chunks;
    // The handle is used without a check, so a failed open still goes through the read loop; the
    // missing-file test below depends on this, since its expected second box comes from reading
    // the failed handle.
    const std::int32_t handle = reader.BatchOpenForRead(path);
    // The cap of 1000 calls ends the loop if BatchRead never answers 0, so a faulty reader fails
    // the comparison instead of hanging the test.
    for (int calls = 0; calls < 1000; ++calls) {
        std::int32_t length = 100;
        // Pause starts at 7, a value the check below never accepts, so passing that check shows
        // that BatchRead itself set pause to 0 or 1.
        std::int32_t pause = 7;
        // The buffer is 10 bytes longer than the length asked for, so a read of up to 110 bytes
        // stays inside the string.
        std::string buffer(110, ' ');
        const std::int32_t result = reader.BatchRead(handle, buffer.data(), length, pause);
        EXPECT_TRUE(pause == 0 || pause == 1);
        // An answer of 0 ends the download, and that call's buffer is not kept as a chunk.
        if (result == 0)
            break;
        // Length is in-out: after the call it holds the count of bytes delivered. For example, it
        // is 50 for the last stretch of the 250 'd's.
        chunks.push_back({buffer.substr(0, static_cast<std::size_t>(length)), pause});
    }
    // The handle is closed even when the open failed.
    reader.BatchClose(handle);
    return chunks;
}

} // namespace

TEST(KvBmpLoader, ReadsABatchFileThroughTheLoadedLibrary)
{
    TempFolder folder;
    // The marker is 31 bytes long: 6, then 19, then 6.
    const std::string marker = "Quelto<PaUsE-pAuSe-PaUsE>otleuQ";
    // The file holds 250 'd's, then the marker, then "end", 284 bytes in all.
    writeFile(folder / "chromlet.cpb", std::string(250, 'd') + marker + "end");
    std::vector<Box> boxes;
    zel::KvBmpBatchReader reader(
        [&](const std::string &text, const std::string &title) {
            boxes.push_back({text, title});
        },
        KVBMP_LIBRARY);
    // The 250 'd's arrive as 100, 100 and a short 50, stopping just before the marker. The marker
    // comes back as 31 zero bytes with pause set to 1, and the last chunk, "end", has pause 0.
    const std::vector<Chunk> expected = {{std::string(100, 'd'), 0},
                                         {std::string(100, 'd'), 0},
                                         {std::string(50, 'd'), 0},
                                         {std::string(31, '\0'), 1},
                                         {"end", 0}};
    EXPECT_EQ(download(reader, (folder / "chromlet.cpb").string()), expected);
    // A file that opens and reads to its end shows no box.
    EXPECT_TRUE(boxes.empty());

    // A missing file: the library's two boxes reach the program, nothing is read.
    EXPECT_TRUE(download(reader, (folder / "missing.cpb").string()).empty());
    // Error #2 comes from the failed open. Error #9 comes from the one read of that failed handle,
    // which answers 0 and ends the loop.
    const std::vector<Box> expectedBoxes = {{"Error #2", "BatchMode Open for Read"},
                                            {"Error #9", "BatchMode Read"}};
    EXPECT_EQ(boxes, expectedBoxes);
}

TEST(KvBmpLoader, ALibraryCallFromInsideABoxGetsItsOwnBox)
{
    // The box's nested event loop may run another job that calls the library.
    TempFolder folder;
    const std::string missing = (folder / "missing.cpb").string();
    std::vector<Box> boxes;
    // The hook captures self by reference and reads it only when a box arrives, so self can be set
    // after the reader is built.
    zel::KvBmpBatchReader *self = nullptr;
    zel::KvBmpBatchReader reader(
        [&](const std::string &text, const std::string &title) {
            boxes.push_back({text, title});
            // Only the first box makes the nested call. The nested call's own box is the second,
            // so the nesting stops after one level instead of recursing.
            if (boxes.size() == 1)
                self->BatchOpenForRead(missing);
        },
        KVBMP_LIBRARY);
    self = &reader;

    // Run on a thread of its own, so that a call that never returns ends the
    // test instead of hanging it.
    std::promise<std::int32_t> opened;
    // Exactly two boxes are expected: the outer open's and the nested open's, with the same text
    // and title.
    std::future<std::int32_t> result = opened.get_future();
    std::thread caller([&] { opened.set_value(reader.BatchOpenForRead(missing)); });
    // The 20-second wait bounds the test. A deadlocked caller thread could never be joined, so the
    // test cannot just fail and go on.
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        std::fputs("The nested library call never returned: the box hook stayed locked.\n", stderr);
        // The process exits at once, without unwinding, because destroying the still-joinable
        // caller thread would abort anyway.
        std::_Exit(EXIT_FAILURE);
    }
    caller.join();
    // The outer open of a missing file answers -1, even though a second open ran inside its box.
    EXPECT_EQ(result.get(), -1);
    const std::vector<Box> expectedBoxes = {{"Error #2", "BatchMode Open for Read"},
                                            {"Error #2", "BatchMode Open for Read"}};
    EXPECT_EQ(boxes, expectedBoxes);
}

TEST(KvBmpLoader, ANamedPipeAsTheFileEndsTheDownloadAtOnceWithTheLibrarysBoxes)
{
    // The library must end the download both when the pipe has no writer and when a writer holds
    // it open.
    for (const bool withWriter : {false, true}) {
        SCOPED_TRACE(withWriter ? "a writer holds the pipe" : "an idle pipe");
        TempFolder folder;
        const std::string path = folder / "chromlet.cpb";
        NamedPipe pipe(path, withWriter);
        std::vector<Box> boxes;
        zel::KvBmpBatchReader reader(
            [&](const std::string &text, const std::string &title) {
                boxes.push_back({text, title});
            },
            KVBMP_LIBRARY);
        std::vector<Chunk> chunks;
        // The download runs inside answerWithinASecond, with pipe.unblock passed as its second
        // argument; the lambda answers 0 because that helper wants an int.
        answerWithinASecond(
            [&] {
                chunks = download(reader, path);
                return 0;
            },
            [&] { pipe.unblock(); });
        EXPECT_TRUE(chunks.empty());
        // There are two boxes: one from the failed open and one from the single read of the failed
        // handle.
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].title, "BatchMode Open for Read");
        // Only the prefix "Error #" is checked, since the open's error number is left open here.
        // The read's box must be exactly Error #9.
        EXPECT_EQ(boxes[0].text.rfind("Error #", 0), 0u) << boxes[0].text;
        EXPECT_EQ(boxes[1], (Box{"Error #9", "BatchMode Read"}));
    }
}

TEST(KvBmpLoader, AMissingLibraryGivesOneBoxPerJobAndNoCrash)
{
    // The folder holds a data file but no library, so the path given to the reader names a file
    // that does not exist.
    TempFolder folder;
    writeFile(folder / "chromlet.cpb", "data");
    std::vector<Box> boxes;
    zel::KvBmpBatchReader reader(
        [&](const std::string &text, const std::string &title) {
            boxes.push_back({text, title});
        },
        (folder / "libKvBmp.so").string());
    // Running two jobs shows that the load failure is reported once per download, not once per
    // process and not once per call: each download adds exactly one box.
    for (int job = 1; job <= 2; ++job) {
        EXPECT_TRUE(download(reader, (folder / "chromlet.cpb").string()).empty());
        // ASSERT stops the loop here, so boxes.back() below is never read from an empty vector.
        ASSERT_EQ(boxes.size(), static_cast<std::size_t>(job));
        EXPECT_EQ(boxes.back().title, "KvBmp");
        EXPECT_EQ(boxes.back().text.rfind("The bitmap library could not be loaded:\n", 0), 0u)
            << boxes.back().text;
    }
}

TEST(KvBmpLoader, ALibraryWithoutTheFunctionGivesABox)
{
    std::vector<Box> boxes;
    zel::KvBmpBatchReader reader(
        [&](const std::string &text, const std::string &title) {
            boxes.push_back({text, title});
        },
        KVBMP_OTHER_LIBRARY);
    // That library loads, but it lacks BatchOpenForRead, so the call answers -1 instead of
    // crashing.
    EXPECT_EQ(reader.BatchOpenForRead("anything"), -1);
    ASSERT_EQ(boxes.size(), 1u);
    // The box names both the library path and the missing function, under the title "KvBmp".
    EXPECT_EQ(boxes[0], (Box{"The bitmap library " + std::string(KVBMP_OTHER_LIBRARY) +
                                 " has no function BatchOpenForRead.",
                             "KvBmp"}));
}

TEST(KvBmpLoader, LooksBesideTheProgram)
{
    const std::string path = zel::KvBmpBatchReader::defaultLibraryPath();
    // /proc/self/exe resolves to the running test binary, and the default library is expected to
    // be libKvBmp.so in that same folder.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libKvBmp.so";
    EXPECT_EQ(path, self);
}
