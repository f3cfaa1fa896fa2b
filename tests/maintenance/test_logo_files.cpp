// Files the program reads that are not what they should be: a named pipe in
// place of a logo file, a hive file or a server library (also one given to
// the registration tool) is refused at once; a logo file larger than any
// logo, or one whose read fails part way, sends nothing; a logo file changed
// while it is sent goes out as it was read.
#include "com/creation.h"
#include "com/interfaces.h"
#include "download_rig.h"
#include "registry/registry.h"
#include "shell/logo_download.h"
#include "shell/logo_file.h"
#include "shell/system_information.h"
#include "support/named_pipe.h"
#include "support/scoped_environment.h"
#include "temporary_registry.h"

#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>

namespace zel {
namespace {

using namespace std::chrono_literals;
using testing::DownloadRig;
using testing::fileOfSize;

// The largest logo the commands carry: a two-plane logo definition 1D 84 02
// FF FF, its 5-byte head and 2 planes of 255 bytes by 255 x 8 rows.
constexpr std::size_t largestLogo = 1040405;

// The box DownloadLogo shows for a file it refuses: "File", two spaces, the path and the ending,
// with an information icon and an Ok button.
Message logoErrorBox(const std::string &path, const char *ending)
{
    return {"File  " + path + ending, "Logo Error", MessageIcon::Information, MessageButtons::Ok};
}

// The box openlogo shows for a failed read. The tests pass an errno value and its text, for
// example EIO with "Input/output error". It has no icon.
Message internalErrorBox(int number, const char *description)
{
    return {"Internal error downloading logo  " + std::to_string(number) + ": " + description,
            "Zel Printer Demo", MessageIcon::None, MessageButtons::Ok};
}

// What StartSysInfo shows when the machine hive cannot be read.
const Message sysInfoUnavailableBox{"System Information Is Unavailable At This Time", "Zel Printer Demo",
                                    MessageIcon::None, MessageButtons::Ok};

// What a call answered: the texts of the boxes it showed, or its result.
std::string boxTexts(const std::vector<Message> &shown)
{
    // Flattens boxes to "[title] text" lines, so rows that answer with boxes and rows that answer
    // with codes all compare as strings.
    std::string texts;
    for (const Message &box : shown)
        texts += "[" + box.title + "] " + box.text + "\n";
    return texts;
}

// Eight uppercase hex digits; the cast makes failure codes print as their bit pattern instead of a
// negative number.
std::string resultCode(com::HRESULT result)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
    return text;
}

// Each row puts a named pipe where a file is expected and calls code that would open it. Opening a
// pipe for reading can block until a writer comes, so a watchdog runs alongside. The call must
// fail at once with its usual answer and no write to the link.
TEST(NamedPipe, TakenForALogoAHiveOrAServerFileIsRefusedWithoutWaitingForAWriter)
{
    struct Row
    {
        const char *what;
        const char *fileName;
        std::function<std::string(DownloadRig &, const std::filesystem::path &pipe)> call;
        std::function<std::string(const std::string &path)> answer;
    };
    const Row rows[] = {
        {"logo download file", "haldovane_14.lgo",
         [](DownloadRig &rig, const std::filesystem::path &pipe) {
             DownloadLogo(rig.services, pipe.string(), 14);
             return boxTexts(rig.prompter.shown);
         },
         [](const std::string &path) { return boxTexts({logoErrorBox(path, "could not be read. ")}); }},
        {"logo bitmap", "Zel Logo Mono65.bmp",
         [](DownloadRig &rig, const std::filesystem::path &pipe) {
             openlogo(rig.services, pipe.string());
             return boxTexts(rig.prompter.shown);
         },
         [](const std::string &) { return boxTexts({internalErrorBox(EINVAL, "Invalid argument")}); }},
        {"machine hive", "machine.reg",
         [](DownloadRig &rig, const std::filesystem::path &pipe) {
             // The registry reads its hives from the pipe's folder, so machine.reg is the pipe.
             const registry::Registry hives(pipe.parent_path());
             StartSysInfo(
                 hives, [](const std::string &, const std::vector<std::string> &) { return true; },
                 rig.prompter);
             return boxTexts(rig.prompter.shown);
         },
         [](const std::string &) { return boxTexts({sysInfoUnavailableBox}); }},
        {"class hive, read as the program creates its USB control", "classes.reg",
         [](DownloadRig &, const std::filesystem::path &pipe) {
             // Points the class lookup at the pipe's folder for this call only; reading
             // classes.reg must fail first.
             const test::ScopedEnvironment registry("ZEL_REGISTRY_DIR",
                                                    QString::fromStdString(pipe.parent_path().string()));
             void *object = nullptr;
             return resultCode(com::CoGetClassObject(com::CLSID{}, com::IID_IUnknown, &object));
         },
         [](const std::string &) { return resultCode(com::REGDB_E_READREGDB); }},
        {"server library of a class", "server.so",
         [](DownloadRig &, const std::filesystem::path &pipe) {
             // The hives sit in a subfolder, so only the server path names the pipe. The probe
             // class is registered with its InprocServer32 default value set to the pipe.
             const std::filesystem::path hives = pipe.parent_path() / "registry";
             const com::CLSID probe = com::guid("{5A1E0001-0001-0002-0102-030405060708}");
             registry::Registry(hives).setValue(registry::Root::ClassesRoot,
                                                "CLSID\\" + com::formatGuid(probe) + "\\InprocServer32", "",
                                                registry::Value::string(pipe.string()));
             const test::ScopedEnvironment registry("ZEL_REGISTRY_DIR",
                                                    QString::fromStdString(hives.string()));
             void *object = nullptr;
             return resultCode(com::CoGetClassObject(probe, com::IID_IUnknown, &object));
         },
         [](const std::string &) { return resultCode(com::CO_E_DLLNOTFOUND); }},
        {"server library given to the registration tool", "server.so",
         [](DownloadRig &, const std::filesystem::path &pipe) {
             // Both paths are single-quoted for the shell, and stderr is merged so the tool's
             // message is compared along with its exit status.
             const test::ProcessResult run =
                 test::runProcess("'" + std::string(ZEL_REGSVR) + "' '" + pipe.string() + "' 2>&1");
             return "status " + std::to_string(run.exitCode) + ": " + run.output;
         },
         [](const std::string &path) {
             return "status 1: zel-regsvr: cannot load " + path + ": not a regular file\n";
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // A new rig per row; the one scripted Ok covers rows that show a box.
        DownloadRig rig(CommMode::Ethernet);
        rig.prompter.answers = {MessageAnswer::Ok};
        const std::filesystem::path pipe = rig.folder / row.fileName;
        ASSERT_TRUE(test::makeNamedPipe(pipe));

        test::PipeWatchdog watchdog(pipe, 1000ms);
        const std::string answered = row.call(rig, pipe);
        EXPECT_FALSE(watchdog.finish()) << "the call waited on the pipe";

        EXPECT_EQ(answered, row.answer(pipe.string()));
        EXPECT_TRUE(rig.tcp.writes.empty());
        EXPECT_EQ(rig.busy.depth, 0);
    }
}

// One byte more than largestLogo. Both routes refuse with the Logo Error "is too large" box,
// before anything reaches the serial fake.
TEST(LogoSize, ALogoLargerThanTheCommandsCarryShowsTheBoxAndSendsNothing)
{
    using Download = void (*)(const LogoDownloadServices &, const std::string &);
    const std::pair<const char *, Download> downloads[] = {
        {"logo download file",
         [](const LogoDownloadServices &s, const std::string &p) { DownloadLogo(s, p, 14); }},
        {"logo bitmap", [](const LogoDownloadServices &s, const std::string &p) { openlogo(s, p); }},
    };
    for (const auto &[what, download] : downloads) {
        SCOPED_TRACE(what);
        DownloadRig rig(CommMode::SerialOnly);
        rig.prompter.answers = {MessageAnswer::Ok};
        const std::string path = rig.write("big.lgo", fileOfSize(largestLogo + 1));

        download(rig.services, path);

        EXPECT_EQ(rig.prompter.shown, std::vector{logoErrorBox(path, "is too large for a logo. ")});
        EXPECT_TRUE(rig.serial.writes.empty());
        EXPECT_EQ(rig.window.events, (std::vector<std::string>{"show " + path, "unload"}));
        EXPECT_EQ(rig.busy.depth, 0);
    }
}

// Exactly largestLogo bytes: the select 1D 23 0E (0x0E is the 14 passed) and the whole file, with
// no box. EXPECT_TRUE on == avoids printing a megabyte of values on failure.
TEST(LogoSize, TheLargestLogoGoesOutWhole)
{
    DownloadRig rig(CommMode::SerialOnly);
    const Bytes file = fileOfSize(largestLogo);
    const std::string path = rig.write("largest.lgo", file);
    DownloadLogo(rig.services, path, 14);
    EXPECT_TRUE(rig.prompter.shown.empty());
    EXPECT_TRUE(rig.serial.written() == hex("1D 23 0E") + file);
}

// The file read reports an I/O error after 1000 of 3000 bytes. Each route shows its box and sends
// none of the bytes it did read.
TEST(LogoRead, AReadThatFailsPartWaySendsNothing)
{
    struct Row
    {
        const char *what;
        std::function<void(const LogoDownloadServices &, const std::string &)> download;
        std::function<Message(const std::string &path)> box;
    };
    const Row rows[] = {
        {"logo download file",
         [](const LogoDownloadServices &s, const std::string &p) { DownloadLogo(s, p, 14); },
         [](const std::string &path) { return logoErrorBox(path, "could not be read. "); }},
        {"logo bitmap", [](const LogoDownloadServices &s, const std::string &p) { openlogo(s, p); },
         [](const std::string &) { return internalErrorBox(EIO, "Input/output error"); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        DownloadRig rig(CommMode::Ethernet);
        rig.prompter.answers = {MessageAnswer::Ok};
        const std::string path = rig.write("logo.lgo", fileOfSize(3000));
        // The disk gives the first 1000 bytes, then an I/O error.
        rig.services.readFile = [](const std::string &name) {
            // Reads the real file first, then cuts it to the first 1000 bytes and sets the error.
            LogoFileContents contents = readLogoFile(name);
            contents.data.resize(1000);
            contents.error = EIO;
            return contents;
        };

        row.download(rig.services, path);

        EXPECT_EQ(rig.prompter.shown, std::vector{row.box(path)});
        EXPECT_TRUE(rig.tcp.writes.empty()) << "the printer holds part of a logo";
        EXPECT_EQ(rig.busy.depth, 0);
    }
}

// Every write empties the file on disk. The output still holds the header and all 1450 bytes, so
// the file is read whole before the first write, and the later chunks come from that copy.
TEST(LogoRead, AFileCutShortWhileItIsSentGoesOutAsItWasRead)
{
    DownloadRig rig(CommMode::Ethernet);
    const Bytes file = fileOfSize(1450);
    const std::string path = rig.write("logo.lgo", file);
    rig.tcp.beforeTransmit = [&](const Bytes &) { std::filesystem::resize_file(path, 0); };
    DownloadLogo(rig.services, path, 14);
    EXPECT_TRUE(rig.prompter.shown.empty());
    EXPECT_TRUE(rig.tcp.written() == hex("1D 23 0E") + file);
}

} // namespace
} // namespace zel
