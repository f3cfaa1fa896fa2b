// The logo file download and the logo bitmap download against the link
// fakes in virtual time, with files in a temporary folder.
#include "download_rig.h"
#include "link/link_error.h"
#include "shell/image_capture.h"
#include "shell/logo_download.h"
#include "shell/logo_file.h"

#include <gtest/gtest.h>

namespace zel {
namespace {

using namespace std::chrono_literals;
using testing::DownloadRig;
using testing::fileOfSize;

// One row of the chunk test. The chunk sizes must add up to fileSize. Where the link pauses, a 40
// ms pause also follows the last chunk before the final wait. Tcp450 traces it: the header and the
// 200-byte chunk go at 1000 ms, the next 200 at 1040 and the 50 at 1080. Then 40 + 1000 ms more
// make 2120.
struct ChunkCase
{
    const char *name;
    CommMode mode;
    std::size_t fileSize;
    // The slices of the file after the logo select, in order. None is larger than 200 bytes in the
    // rows below.
    std::vector<std::size_t> chunks;
    // When each write goes: the header and first chunk after the 1 s wait for
    // the printer, later chunks after the 40 ms pauses where the link has them.
    std::vector<Milliseconds> writeTimes;
    Milliseconds elapsed; // then the final 1 s pause
};

// Empty on purpose: each TEST_P instance takes its ChunkCase from GetParam.
class DownloadLogoChunks : public ::testing::TestWithParam<ChunkCase>
{
};

// The first write is the logo select 1D 23 with the number passed to DownloadLogo: 32 is 0x20
// here. The file follows in the row's chunks, all while the window is shown and the hourglass is
// held.
TEST_P(DownloadLogoChunks, SendsTheLogoSelectThenTheFileInPacedChunks)
{
    const ChunkCase &c = GetParam();
    DownloadRig rig(c.mode);
    // The repeating byte pattern makes a dropped, doubled or shifted byte change the compared
    // slices.
    const Bytes file = fileOfSize(c.fileSize);
    const std::string path = rig.write("signature_0.lgo", file);

    DownloadLogo(rig.services, path, 32);

    // Builds the expected writes: the select, then consecutive slices of the file cut at the row's
    // chunk sizes.
    std::vector<Bytes> expected{hex("1D 23 20")};
    std::size_t offset = 0;
    for (std::size_t size : c.chunks) {
        expected.push_back(file.substr(offset, size));
        offset += size;
    }
    // Catches a row whose chunk list does not cover the whole file, before the writes are
    // compared.
    EXPECT_EQ(offset, file.size());
    EXPECT_EQ(rig.current().writes, expected);
    // Filled by the rig's beforeTransmit hook, one virtual-time reading per write.
    EXPECT_EQ(rig.writeTimes, c.writeTimes);
    EXPECT_EQ(rig.clock.elapsed(), c.elapsed);
    // Only the first two purges or writes are checked: both purges come before the first write.
    EXPECT_EQ(testing::purgesAndWrites(rig.current().calls).at(0), "PurgeInComm");
    EXPECT_EQ(testing::purgesAndWrites(rig.current().calls).at(1), "PurgeOutComm");
    EXPECT_EQ(rig.window.events, (std::vector<std::string>{"show " + path, "unload"}));
    // Both vectors hold one entry per write, so their length is checked too.
    EXPECT_EQ(rig.windowShownAtWrite, std::vector<bool>(expected.size(), true));
    EXPECT_EQ(rig.hourglassAtWrite, std::vector<bool>(expected.size(), true));
    // Back at zero: every hourglass hold taken during the download was released.
    EXPECT_EQ(rig.busy.depth, 0);
    EXPECT_TRUE(rig.prompter.shown.empty());
}

// Serial rows have no 40 ms pauses, so every write goes at 1000 ms and the run ends at 2000 ms. An
// empty file sends only the select in either mode, so TCP gets no pause either. For Usb201, 200
// bytes go at 1000 ms and 1 at 1040; 40 + 1000 ms more end at 2080.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadLogoChunks,
    ::testing::Values(
        ChunkCase{"EmptyFileSerial", CommMode::SerialOnly, 0, {}, {1000ms}, 2000ms},
        ChunkCase{"EmptyFileTcp", CommMode::Ethernet, 0, {}, {1000ms}, 2000ms},
        ChunkCase{
            "Serial450", CommMode::SerialOnly, 450, {200, 200, 50}, {1000ms, 1000ms, 1000ms, 1000ms}, 2000ms},
        ChunkCase{"SerialAndEthernet450",
                  CommMode::SerialWithEthernet,
                  450,
                  {200, 200, 50},
                  {1000ms, 1000ms, 1000ms, 1000ms},
                  2000ms},
        ChunkCase{
            "Tcp450", CommMode::Ethernet, 450, {200, 200, 50}, {1000ms, 1000ms, 1040ms, 1080ms}, 2120ms},
        ChunkCase{"Usb450", CommMode::Usb, 450, {200, 200, 50}, {1000ms, 1000ms, 1040ms, 1080ms}, 2120ms},
        ChunkCase{"Usb200", CommMode::Usb, 200, {200}, {1000ms, 1000ms}, 2040ms},
        ChunkCase{"Usb201", CommMode::Usb, 201, {200, 1}, {1000ms, 1000ms, 1040ms}, 2080ms}),
    [](const ::testing::TestParamInfo<ChunkCase> &info) { return std::string(info.param.name); });

// The hook records the write times itself. Its second write, the first chunk, marks the serial
// fake busy for 300 virtual ms. The next chunk waits for that, so chunks two and three both go at
// 1300 ms.
TEST(DownloadLogo, ABusyLinkHoldsTheNextChunkBack)
{
    DownloadRig rig(CommMode::SerialOnly);
    const std::string path = rig.write("logo.lgo", fileOfSize(450));
    int writes = 0;
    rig.serial.beforeTransmit = [&](const Bytes &) {
        rig.writeTimes.push_back(rig.clock.elapsed());
        // The first chunk keeps the output buffer full for 300 ms.
        if (++writes == 2) {
            rig.serial.busy = true;
            // Scheduled on the virtual clock, so the download's waiting is what advances time to
            // the clear.
            rig.clock.after(300ms, [&rig] { rig.serial.busy = false; });
        }
    };
    DownloadLogo(rig.services, path, 1);
    EXPECT_EQ(rig.writeTimes, (std::vector<Milliseconds>{1000ms, 1000ms, 1300ms, 1300ms}));
}

struct MissingCase
{
    const char *name;
    const char *relativePath; // under the temporary folder
    bool makeFolder;          // the path names a folder, not a file
    // What the box text carries after the path.
    const char *ending;
};

class DownloadLogoUnreadable : public ::testing::TestWithParam<MissingCase>
{
};

// A path that cannot be read gives one Logo Error box and no logo select. The window is still
// shown and unloaded, and the hourglass is already down when the box appears.
TEST_P(DownloadLogoUnreadable, ShowsTheLogoErrorBoxAndSendsNothing)
{
    const MissingCase &c = GetParam();
    DownloadRig rig(CommMode::Ethernet);
    // For MissingFolder, the Logo subfolder is never made, so the file's folder is missing too.
    const std::string path = (rig.folder / c.relativePath).string();
    if (c.makeFolder)
        std::filesystem::create_directories(path);
    rig.prompter.answers.push_back(MessageAnswer::Ok);

    DownloadLogo(rig.services, path, 14);

    // "File", two spaces, the full path, then the row's ending.
    const Message expected{"File  " + path + c.ending, "Logo Error", MessageIcon::Information,
                           MessageButtons::Ok};
    EXPECT_EQ(rig.prompter.shown, std::vector<Message>{expected});
    EXPECT_TRUE(rig.tcp.writes.empty()) << "no logo select waits for data that never comes";
    EXPECT_EQ(rig.window.events, (std::vector<std::string>{"show " + path, "unload"}));
    EXPECT_FALSE(rig.window.shown);
    EXPECT_EQ(rig.boxes.hourglassAtBox, std::vector<bool>{false});
    EXPECT_EQ(rig.busy.depth, 0);
}

// A missing file and a missing folder both read "could not be found"; a folder in the file's place
// reads "could not be read".
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadLogoUnreadable,
    ::testing::Values(MissingCase{"MissingFile", "haldovane_14.lgo", false, "could not be found. "},
                      MissingCase{"MissingFolder", "Logo/haldovane_14.lgo", false, "could not be found. "},
                      MissingCase{"AFolder", "haldovane_14.lgo", true, "could not be read. "}),
    [](const ::testing::TestParamInfo<MissingCase> &info) { return std::string(info.param.name); });

// The transport's failure comes out of DownloadLogo as a LinkError, and the window and hourglass
// are still put back on the way out.
TEST(DownloadLogo, ALinkFailureUnloadsTheWindowAndRestoresThePointer)
{
    DownloadRig rig(CommMode::Ethernet);
    const std::string path = rig.write("logo.lgo", fileOfSize(450));
    rig.tcp.failTransmit = true;
    EXPECT_THROW(DownloadLogo(rig.services, path, 1), LinkError);
    EXPECT_FALSE(rig.window.shown);
    EXPECT_EQ(rig.busy.depth, 0);
}

// Sizes of the bitmap blocks sent after the two header writes 1D 23 1D and 1B.
struct BlockCase
{
    std::size_t fileSize;
    std::vector<std::size_t> writes; // after 1D 23 1D and 1B
};

// Blocks are 256 bytes, and the last block carries whatever remains. 257 bytes send 256 then 1,
// 255 send one block of 255, and 0 sends only the two headers. All writes go at 0 ms, and the 1000
// ms wait comes after them.
TEST(OpenLogo, SendsLogo29ThenFullBlocksAndTheLastBlockAsTail)
{
    for (const BlockCase &c :
         {BlockCase{0, {}}, BlockCase{1, {1}}, BlockCase{255, {255}}, BlockCase{256, {256}},
          BlockCase{257, {256, 1}}, BlockCase{512, {256, 256}}, BlockCase{513, {256, 256, 1}}}) {
        // The loop runs inside one test, so the trace tells which file size failed.
        SCOPED_TRACE(c.fileSize);
        // A new rig for each size, so the clock, writes and window events start empty.
        DownloadRig rig(CommMode::Ethernet);
        const Bytes file = fileOfSize(c.fileSize);
        const std::string path = rig.write("Zel Logo Mono65.bmp", file);

        openlogo(rig.services, path);

        std::vector<Bytes> expected{hex("1D 23 1D"), hex("1B")};
        std::size_t offset = 0;
        for (std::size_t size : c.writes) {
            expected.push_back(file.substr(offset, size));
            offset += size;
        }
        EXPECT_EQ(offset, file.size());
        EXPECT_EQ(rig.tcp.writes, expected);
        EXPECT_EQ(testing::purgesAndWrites(rig.tcp.calls).at(0), "PurgeInComm");
        EXPECT_EQ(testing::purgesAndWrites(rig.tcp.calls).at(1), "PurgeOutComm");
        // No pauses between blocks; the wait for the printer at the end.
        EXPECT_EQ(rig.writeTimes, std::vector<Milliseconds>(expected.size(), 0ms));
        EXPECT_EQ(rig.clock.elapsed(), 1000ms);
        EXPECT_EQ(rig.window.events, (std::vector<std::string>{"show " + path, "unload"}));
        EXPECT_EQ(rig.hourglassAtWrite, std::vector<bool>(expected.size(), true));
        EXPECT_EQ(rig.busy.depth, 0);
        EXPECT_TRUE(rig.prompter.shown.empty());
    }
}

// "Resend Image" (no busy guard) runs in the events openlogo lets run after
// its first block; the printer resets in Resend's pause. Resend is told of
// the loss; openlogo ends at its next block without a second box and
// without a new connection, which would take the rest of the bitmap for
// commands and text.
TEST(OpenLogo, AResendInsideTheBlocksMeetsTheResetAndNothingConnectsInsideTheDownload)
{
    // One byte past three blocks, so blocks are still left after the first one when the loss
    // comes.
    DownloadRig rig(CommMode::Ethernet);
    const Bytes file = fileOfSize(3 * logoBitmapBlockSize + 1);
    const std::string path = rig.write("Zel Logo Mono65.bmp", file);
    std::optional<ConnectionLost> toldToResend;
    // Acts only on the first full-size block; the mutable flag turns it off after that. The work
    // is put on the clock rather than done inside Transmit.
    rig.tcp.beforeTransmit = [&, first = true](const Bytes &data) mutable {
        if (!first || data.size() != logoBitmapBlockSize)
            return;
        first = false;
        // Runs among the events openlogo lets run. It holds the hourglass as Resend's box would,
        // schedules the reset 100 ms later and calls resendImage, whose pause meets the reset.
        rig.clock.after(0ms, [&] {
            HourglassHold resendsBox(rig.busy);
            rig.clock.after(100ms, [&] {
                rig.tcp.lost = "The printer closed or reset the TCP connection.";
                // Here the printer has reset; the test expects no InitComm afterwards.
                rig.link.ReconnectAfterReset();
            });
            try {
                resendImage(rig.link);
            } catch (const ConnectionLost &lost) {
                toldToResend = lost;
            }
        });
    };

    // openlogo must leave by ConnectionLost at its next block; reaching the next line means it
    // wrote on.
    try {
        openlogo(rig.services, path);
        FAIL() << "the download went on after the loss";
    } catch (const ConnectionLost &lost) {
        // The loss was already reported while resendImage ran, so openlogo must not show its own
        // box.
        EXPECT_TRUE(lost.toldBefore()) << "a second box for one loss";
    }
    ASSERT_TRUE(toldToResend);
    EXPECT_FALSE(toldToResend->toldBefore());
    // Resend's pause stopped at the 100 ms reset instead of running its full length.
    EXPECT_EQ(rig.clock.elapsed(), 100ms) << "Resend's pause ran on after the loss";
    EXPECT_EQ(rig.tcp.callCount("InitComm"), 0) << "a connection inside the download";
    // The headers, one block, then Resend's two writes, and no block after the loss.
    EXPECT_EQ(rig.tcp.writes,
              (std::vector<Bytes>{hex("1D 23 1D"), hex("1B"), file.substr(0, logoBitmapBlockSize),
                                  hex("1F 49 0B"), hex("1F 49 06")}));
    EXPECT_EQ(rig.window.events, (std::vector<std::string>{"show " + path, "unload"}));
    EXPECT_EQ(rig.busy.depth, 0);
}

TEST(OpenLogo, AFileItCannotOpenGivesTheInternalErrorBox)
{
    struct Row
    {
        const char *name; // under the temporary folder; "" for an empty sLogoFile
        bool makeFolder;
        const char *start;
    };
    // The number after "logo" must differ between a missing file and a folder. Each prefix ends
    // with a colon and a space, before the error's description.
    for (const Row &row : {Row{"", false, "Internal error downloading logo  2: "},
                           Row{"missing.bmp", false, "Internal error downloading logo  2: "},
                           Row{"folder.bmp", true, "Internal error downloading logo  21: "}}) {
        SCOPED_TRACE(row.name);
        DownloadRig rig(CommMode::Ethernet);
        const std::string sLogoFile = *row.name ? (rig.folder / row.name).string() : std::string();
        if (row.makeFolder)
            std::filesystem::create_directories(sLogoFile);
        rig.prompter.answers.push_back(MessageAnswer::Ok);

        openlogo(rig.services, sLogoFile);

        ASSERT_EQ(rig.prompter.shown.size(), 1u);
        const Message &box = rig.prompter.shown[0];
        // rfind at position 0 makes this a prefix check; the description after it is only required
        // to be non-empty.
        EXPECT_EQ(box.text.rfind(row.start, 0), 0u) << box.text;
        EXPECT_GT(box.text.size(), std::string(row.start).size()) << "the error's description follows";
        EXPECT_EQ(box.title, "Zel Printer Demo");
        EXPECT_EQ(box.buttons, MessageButtons::Ok);
        EXPECT_TRUE(rig.tcp.writes.empty());
        // The window is shown and unloaded even for the empty name, giving "show " with nothing
        // after it.
        EXPECT_EQ(rig.window.events, (std::vector<std::string>{"show " + sLogoFile, "unload"}));
        EXPECT_EQ(rig.boxes.hourglassAtBox, std::vector<bool>{false});
        EXPECT_EQ(rig.busy.depth, 0);
    }
}

// Exact matches win over case-blind ones: margin3.lgo and MARGIN3.lgo both exist, and each finds
// itself. signature_0.lgo finds Signature_0.LGO only by ignoring case.
TEST(LogoFilePath, FindsNamesExactlyFirstThenWithoutRegardToCase)
{
    test::TempFolder program;
    std::filesystem::create_directories(program / "logo");
    test::writeFile(program / "logo" / "Signature_0.LGO", "a");
    test::writeFile(program / "logo" / "margin3.lgo", "b");
    test::writeFile(program / "logo" / "MARGIN3.lgo", "c");
    const std::string folder = program.path().string();

    EXPECT_EQ(logoFilePath(folder, "signature_0.lgo"), (program / "logo" / "Signature_0.LGO").string());
    EXPECT_EQ(logoFilePath(folder, "MARGIN3.lgo"), (program / "logo" / "MARGIN3.lgo").string());
    EXPECT_EQ(logoFilePath(folder, "margin3.lgo"), (program / "logo" / "margin3.lgo").string());
    // Not there: the name as asked, so the box names it.
    EXPECT_EQ(logoFilePath(folder, "Zel Logo Color.lgo"), (program / "Logo" / "Zel Logo Color.lgo").string());
    // With no such file, logoFilePath builds the path under "Logo" with a capital L, even though
    // "logo" exists; findLogoFile gives an empty path.
    EXPECT_EQ(logoFilePath(program / "none", "a.lgo"), (program / "none" / "Logo" / "a.lgo").string());
    EXPECT_EQ(findLogoFile(folder, "SIGNATURE_0.lgo"), program / "logo" / "Signature_0.LGO");
    EXPECT_TRUE(findLogoFile(folder, "Zel Logo Color.lgo").empty());
    EXPECT_TRUE(findLogoFile(program / "none", "a.lgo").empty());
}

} // namespace
} // namespace zel
