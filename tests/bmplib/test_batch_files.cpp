// Batch command files through the shared library, with the library's message
// boxes caught by the host hook of kvbmp_shown_boxes.
#include "KvBmp.h"
#include "bmp_builder.h"
#include "shown_boxes.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace zel::test;

namespace {

// The pause marker the batch reader looks for. It is 31 bytes long and begins and ends with 'Q',
// so a lone 'Q' or a marker's first bytes at the end of a full read may be the start of a marker
// that the next read completes.
const std::string kMarker = "Quelto<PaUsE-pAuSe-PaUsE>otleuQ";
// What BatchRead puts in the buffer in place of a marker, as the expected chunks show: 31 zero
// bytes with the pause flag set.
const std::string kPause(31, '\0');

// One BatchRead result: the bytes it handed back and whether it reported a pause.
struct Piece
{
    std::string bytes;
    bool pause = false;
    friend bool operator==(const Piece &, const Piece &) = default;
};

// Lets gtest print a Piece as its kind and size, because the raw bytes may hold zeros or control
// codes.
std::ostream &operator<<(std::ostream &out, const Piece &piece)
{
    return out << (piece.pause ? "pause " : "data ") << piece.bytes.size() << " bytes";
}

// Reads every chunk with the same wanted length, as the program does.
std::vector<Piece> readAll(const std::filesystem::path &path, std::int32_t wanted)
{
    const std::int32_t handle = BatchOpenForRead(path.c_str());
    EXPECT_GE(handle, 0);
    std::vector<Piece> pieces;
    // Only the first `length` bytes of each call are kept in the Piece, so the spare room past
    // `wanted` never ends up in a chunk.
    std::vector<char> buffer(static_cast<std::size_t>(wanted) + 10, ' ');
    for (std::size_t calls = 0;; ++calls) {
        std::int32_t length = wanted;
        // 55 is neither 0 nor 1, so the checks below show that every call, including the last one,
        // wrote the pause flag.
        std::int32_t pause = 55;
        const std::int32_t result = BatchRead(handle, buffer.data(), &length, &pause);
        // A result of 0 is the end of the file. Here the length must be left as it was and the
        // pause must be cleared.
        if (result == 0) {
            EXPECT_EQ(length, wanted) << "the length keeps its value at the end";
            EXPECT_EQ(pause, 0);
            break;
        }
        EXPECT_EQ(result, 1);
        EXPECT_TRUE(pause == 0 || pause == 1);
        EXPECT_GE(length, 1);
        EXPECT_LE(length, wanted);
        pieces.push_back({std::string(buffer.data(), static_cast<std::size_t>(length)), pause == 1});
        // Caps the loop so that a reader that never reports the end fails the test instead of
        // hanging it.
        if (calls > 100000) {
            ADD_FAILURE() << "reading does not end";
            break;
        }
    }
    EXPECT_EQ(BatchClose(handle), 1);
    return pieces;
}

// Each test starts with no caught boxes, so it sees only its own. file() writes a new numbered
// .cpb file in the temporary folder on every call, so no two cases share a path.
class BatchFiles : public ::testing::Test
{
protected:
    void SetUp() override { boxes().clear(); }
    std::filesystem::path file(const std::string &content)
    {
        const auto path = folder / ("batch" + std::to_string(++files) + ".cpb");
        writeFile(path, content);
        return path;
    }
    TempFolder folder;
    int files = 0;
};

} // namespace

TEST_F(BatchFiles, ReadsDataAndPausesChunkByChunk)
{
    const std::string a90(90, 'a');
    struct Case
    {
        const char *name;
        std::string content;
        std::int32_t wanted;
        std::vector<Piece> chunks;
    };
    // Worked cases with wanted 100. For "90 bytes then a marker", the first read holds 90 'a' and
    // then the marker, so 90 bytes of data come out and then a pause. For "a full read ending in a
    // marker's first 10 bytes", the 10 bytes are held back, because a full read may have cut a
    // marker, and they come out on their own next time. For "ends with a marker's first 10 bytes",
    // the read was short (13 of 100), so the file is over and the bytes stay with the data.
    const std::vector<Case> cases = {
        {"empty file", "", 100, {}},
        {"only a marker", kMarker, 100, {{kPause, true}}},
        {"text, marker, text", "abc" + kMarker + "def", 100, {{"abc"}, {kPause, true}, {"def"}}},
        {"90 bytes then a marker", a90 + kMarker, 100, {{a90}, {kPause, true}}},
        {"ends with a marker's first 10 bytes",
         "xyz" + kMarker.substr(0, 10),
         100,
         {{"xyz" + kMarker.substr(0, 10)}}},
        {"a full read ending in a marker's first 10 bytes",
         a90 + kMarker.substr(0, 10),
         100,
         {{a90}, {kMarker.substr(0, 10)}}},
        {"the first letter before a marker", "Q" + kMarker, 100, {{"Q"}, {kPause, true}}},
        {"three letters before a marker", "Que" + kMarker + "!", 100, {{"Que"}, {kPause, true}, {"!"}}},
        {"two markers in a row", kMarker + kMarker, 100, {{kPause, true}, {kPause, true}}},
        {"exactly the asked size", std::string(100, 'b'), 100, {{std::string(100, 'b')}}},
        {"two and a half chunks",
         std::string(250, 'c'),
         100,
         {{std::string(100, 'c')}, {std::string(100, 'c')}, {std::string(50, 'c')}}},
        {"the shortest length, marker first", kMarker + "abc", 31, {{kPause, true}, {"abc"}}},
        {"the shortest length, marker split by the read", "ab" + kMarker, 31, {{"ab"}, {kPause, true}}},
        {"any byte value passes",
         std::string("\0\x01\xff\x1b@", 5),
         100,
         {{std::string("\0\x01\xff\x1b@", 5)}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readAll(file(c.content), c.wanted), c.chunks);
    }
    // Reads that succeed, even those that end a file, show no box.
    EXPECT_TRUE(boxes().empty());
}

// Writing does no marker handling: the marker and zero bytes reach the file byte for byte, a null
// buffer with length 0 is accepted, and opening for write throws away the old content.
TEST_F(BatchFiles, WritesExactlyWhatItIsGivenAndReplacesAnOldFile)
{
    const auto path = file("old content that must go");
    const std::int32_t handle = BatchOpenForWrite(path.c_str());
    ASSERT_GE(handle, 0);
    EXPECT_EQ(BatchWrite(handle, "\x1b@", 2), 1);
    EXPECT_EQ(BatchWrite(handle, kMarker.data(), 31), 1);
    EXPECT_EQ(BatchWrite(handle, nullptr, 0), 1);
    EXPECT_EQ(BatchWrite(handle, "\0z", 2), 1);
    EXPECT_EQ(BatchClose(handle), 1);
    EXPECT_EQ(readFile(path), std::string("\x1b@", 2) + kMarker + std::string("\0z", 2));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(BatchFiles, FailuresShowTheirBoxes)
{
    const std::string missing = (folder / "missing.cpb").string();
    // The box texts carry the errno value: 2 for a missing file or missing folder, 21 for a folder
    // opened as a file, 9 for a bad handle and 28 for a full device.
    EXPECT_EQ(BatchOpenForRead(missing.c_str()), -1);
    EXPECT_EQ(BatchOpenForWrite((folder / "no folder" / "x.cpb").c_str()), -1);
    EXPECT_EQ(BatchOpenForRead(folder.path().c_str()), -1);

    char buffer[110];
    std::int32_t length = 100, pause = 3;
    // For handle -1, the read fails with one Error #9 box, keeps the length and clears the pause.
    // The close that follows returns 0 and shows no box, since the expected list holds just one
    // #9.
    EXPECT_EQ(BatchRead(-1, buffer, &length, &pause), 0);
    EXPECT_EQ(length, 100);
    EXPECT_EQ(pause, 0);
    EXPECT_EQ(BatchClose(-1), 0);

    // /dev/full can be opened for writing but refuses every write for lack of space, and closing
    // the handle still succeeds.
    const std::int32_t full = BatchOpenForWrite("/dev/full");
    ASSERT_GE(full, 0);
    EXPECT_EQ(BatchWrite(full, "abc", 3), 0);
    EXPECT_EQ(BatchClose(full), 1);

    const std::vector<Box> expected = {
        {"Error #2", "BatchMode Open for Read"},  {"Error #2", "BatchMode Open for Write"},
        {"Error #21", "BatchMode Open for Read"}, {"Error #9", "BatchMode Read"},
        {"Error #28", "BatchMode Write"},
    };
    EXPECT_EQ(boxes(), expected);
}

TEST_F(BatchFiles, AWriteCutShortTellsHowManyBytesWentOut)
{
    const auto path = folder / "limited.cpb";
    // The size limit and the ignored signal apply to a forked child only, so the test runner keeps
    // its own limits. The child reports through its exit status, because a gtest failure inside it
    // would not reach the parent.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file size limit makes the system take 50 bytes and refuse the rest.
        rlimit limit{50, 50};
        // With SIGXFSZ ignored, a write past the limit comes back short instead of ending the
        // process.
        std::signal(SIGXFSZ, SIG_IGN);
        const std::int32_t handle = BatchOpenForWrite(path.c_str());
        // The child expects BatchWrite to fail and to name the partial count in one box: 50 of 100
        // bytes.
        const bool ok = handle >= 0 && setrlimit(RLIMIT_FSIZE, &limit) == 0 &&
                        BatchWrite(handle, std::string(100, 'x').data(), 100) == 0 &&
                        boxes() == std::vector<Box>{{"Error: Only wrote 50 of 100 bytes", "BatchMode Write"}};
        // _exit leaves the child without running the exit handlers it shares with the parent's
        // test runner.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Only the bytes the system accepted, 50 'x', are in the file.
    EXPECT_EQ(readFile(path), std::string(50, 'x'));
}

TEST_F(BatchFiles, ALengthShorterThanTheMarkerIsRefusedWithoutReading)
{
    const auto path = file("abc" + kMarker);
    const std::int32_t handle = BatchOpenForRead(path.c_str());
    ASSERT_GE(handle, 0);
    char buffer[110];
    // Any length below the marker's 31 bytes, 0 and negative ones included, is refused before
    // reading. Each call leaves the length as it was, clears the pause and shows an Error #22 box.
    for (std::int32_t wanted : {30, 1, 0, -5}) {
        std::int32_t length = wanted, pause = 4;
        EXPECT_EQ(BatchRead(handle, buffer, &length, &pause), 0);
        EXPECT_EQ(length, wanted);
        EXPECT_EQ(pause, 0);
    }
    std::int32_t length = 100, pause = 0;
    // A null length or a null pause pointer is refused in the same way, so 4 + 2 = 6 boxes in all.
    EXPECT_EQ(BatchRead(handle, buffer, &length, nullptr), 0);
    EXPECT_EQ(BatchRead(handle, buffer, nullptr, &pause), 0);
    // Nothing was consumed by the refused calls.
    EXPECT_EQ(BatchRead(handle, buffer, &length, &pause), 1);
    // The first read that is accepted hands back the data before the marker.
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)), "abc");
    EXPECT_EQ(BatchClose(handle), 1);
    ASSERT_EQ(boxes().size(), 6u);
    for (const Box &box : boxes())
        EXPECT_EQ(box, (Box{"Error #22", "BatchMode Read"}));
}

TEST_F(BatchFiles, AStaleOrForeignHandleIsRefusedAndNeverClosed)
{
    const auto path = file("data");
    const std::int32_t handle = BatchOpenForRead(path.c_str());
    ASSERT_GE(handle, 0);
    EXPECT_EQ(BatchClose(handle), 1);
    // Closing twice: the second close returns 0 and shows no box, since the expected list holds
    // only the read and write boxes.
    EXPECT_EQ(BatchClose(handle), 0);

    // The host's own descriptor, perhaps with the number the batch had.
    const int own = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(own, 0);
    char buffer[110];
    std::int32_t length = 100, pause = 0;
    // Read, write and close on a descriptor the batch code did not open all fail. Only the read
    // and the write show an Error #9 box.
    EXPECT_EQ(BatchRead(own, buffer, &length, &pause), 0);
    EXPECT_EQ(BatchWrite(own, "x", 1), 0);
    EXPECT_EQ(BatchClose(own), 0);
    EXPECT_NE(fcntl(own, F_GETFD), -1) << "the host's descriptor must stay open";
    EXPECT_EQ(lseek(own, 0, SEEK_CUR), 0) << "and unread";
    close(own);
    const std::vector<Box> expected = {{"Error #9", "BatchMode Read"}, {"Error #9", "BatchMode Write"}};
    EXPECT_EQ(boxes(), expected);
}

// Files made of markers, pieces of markers, the marker's border letter and
// other bytes, read with several lengths: the chunks give the file back, each
// pause stands where a left-to-right search finds the next marker, and no
// data chunk holds a marker.
TEST_F(BatchFiles, ReadingBackAllChunksGivesTheFileWithMarkersCut)
{
    // A fixed seed makes every round repeat exactly when a failure is run again.
    std::mt19937 random(20241217);
    // The lengths range from the shortest one accepted, 31, to far more than the marker, so
    // markers fall both inside reads and across read boundaries.
    const std::vector<std::int32_t> lengths = {31, 32, 45, 62, 100, 4096};
    for (int round = 0; round < 300; ++round) {
        std::string content;
        const int tokens = static_cast<int>(random() % 40);
        for (int t = 0; t < tokens; ++t) {
            switch (random() % 5) {
            case 0:
                content += kMarker;
                break;
            case 1:
                // A marker prefix of 1 to 30 bytes, which a reader might mistake for the start of
                // a full marker.
                content += kMarker.substr(0, 1 + random() % 30);
                break;
            case 2:
                // A suffix of 1 to 31 bytes, which may be the whole marker when the cut is at 0.
                content += kMarker.substr(random() % 30);
                break;
            case 3:
                content += 'Q';
                break;
            default:
                // Up to 119 random bytes, which may themselves hold 'Q' or zeros.
                for (unsigned n = random() % 120; n > 0; --n)
                    content += static_cast<char>(random());
            }
        }
        // The expected pause positions: a left-to-right search that resumes after each match, so
        // overlapping matches are not counted.
        std::vector<std::size_t> markersAt;
        for (std::size_t at = content.find(kMarker); at != std::string::npos;
             at = content.find(kMarker, at + kMarker.size()))
            markersAt.push_back(at);
        const auto path = file(content);
        for (std::int32_t wanted : lengths) {
            SCOPED_TRACE("round " + std::to_string(round) + ", length " + std::to_string(wanted));
            std::string rebuilt;
            std::vector<std::size_t> pausesAt;
            for (const Piece &piece : readAll(path, wanted)) {
                if (piece.pause) {
                    // Each pause is put back into the rebuilt text as the marker, so that the
                    // rebuilt text must equal the file and pauses fall at the found positions.
                    ASSERT_EQ(piece.bytes, kPause);
                    pausesAt.push_back(rebuilt.size());
                    rebuilt += kMarker;
                } else {
                    ASSERT_EQ(piece.bytes.find(kMarker), std::string::npos);
                    rebuilt += piece.bytes;
                }
            }
            ASSERT_EQ(rebuilt, content);
            ASSERT_EQ(pausesAt, markersAt);
        }
    }
    EXPECT_TRUE(boxes().empty());
}
