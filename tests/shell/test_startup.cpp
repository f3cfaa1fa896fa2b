/*
 * Drives the demo window's start-up, shut-down and Comm Setup through ShellRig, whose fake
 * transports, clock, prompter and mode chooser record what the window does. A start-up test picks
 * a mode on the chooser, scripts the printer's answers on the fake TCP or serial transport, calls
 * startUp and checks the writes, status panels and settings. Several tests put a named pipe, a
 * dangling link, a folder or a held lock where the settings file or its lock goes. They check that
 * start-up then uses the defaults at once and that saving shows one box. The busy tests check that
 * guarded buttons and Comm Setup are refused while a job holds the busy state.
 */
#include "link/link_error.h"
#include "run_as_nobody.h"
#include "shell/connection_editing.h"
#include "shell_rig.h"
#include "support/named_pipe.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace zel::testing;
using zel::Bytes;
using zel::CommMode;
using zel::hex;
using zel::Milliseconds;

// The query whose answer fills the firmware panel; the tests script answers to exactly these
// bytes.
const Bytes firmwareQuery = hex("1D 49 40 A3");

TEST(StartUp, ConnectsInitialisesAndShowsTheFirmwareVersion)
{
    ShellRig rig;
    rig.chooser.pick(CommMode::Ethernet);
    // The answer comes 100 ms after the query, well inside the 2 s the query waits for it.
    rig.tcp.answer(firmwareQuery, hex("5F 32 2E 34 31 00"), Milliseconds{100});
    rig.window.startUp();

    // Start-up writes exactly two messages, the initialise and then the query, and only on the
    // Ethernet transport the chooser picked.
    EXPECT_EQ(rig.tcp.writes, (std::vector<Bytes>{hex("1B 40"), hex("1D 49 40 A3")}));
    EXPECT_TRUE(rig.serial.writes.empty());
    // Panel 5 holds the firmware text built from the scripted answer, and panel 4 holds the
    // ZEL_TEST_VERSION text.
    EXPECT_EQ(rig.window.statusPanels().panelText(5), "FW v2.41");
    EXPECT_EQ(rig.window.statusPanels().panelText(4), "Demo Version " ZEL_TEST_VERSION);
    EXPECT_EQ(rig.window.windowTitle(), "K360 Demo");
    EXPECT_EQ(rig.window.statusPanels().panelText(1), "") << "only the settings dialog writes panels 1 and 2";
    EXPECT_EQ(rig.window.statusPanels().panelText(3), "");
    // Start-up also fills the model's definitions: the name K360, an erase wait count of 5 and the
    // signature logo flag.
    EXPECT_EQ(rig.defs.sModelName, "K360");
    EXPECT_EQ(rig.defs.iEraseWaitCount, 5);
    EXPECT_TRUE(rig.defs.bSignatureLogo);

    // Tab 3 carries the Do Not Use caption and stays hidden, and the window opens on tab 0.
    QTabWidget *tabs = rig.window.tabs();
    EXPECT_EQ(tabs->objectName(), "SSTab1");
    EXPECT_EQ(tabs->tabText(3), "Do Not Use");
    EXPECT_FALSE(tabs->isTabVisible(3));
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(rig.window.findChild<QLabel *>("Label2")->text(), "Printer\nCMD's");
}

TEST(StartUp, PurgesTheInputBeforeAskingTheFirmwareVersion)
{
    // One pass leaves a stray byte waiting before start-up, the other makes the printer send a
    // byte in answer to the initialise. Both passes must still show the version, which needs the
    // input emptied between the initialise and the query.
    for (const bool beforeStartUp : {true, false}) {
        SCOPED_TRACE(beforeStartUp ? "a stray byte waiting before start-up"
                                   : "a byte answering the initialise");
        ShellRig rig;
        rig.chooser.pick(CommMode::Ethernet);
        if (beforeStartUp)
            rig.tcp.receive(hex("FF"));
        else
            rig.tcp.answer(hex("1B 40"), hex("FF"));
        rig.tcp.answer(firmwareQuery, hex("5F 32 2E 34 31 00"), Milliseconds{100});
        rig.window.startUp();
        EXPECT_EQ(rig.window.statusPanels().panelText(5), "FW v2.41")
            << "a stray byte before the query shifted the answer";
    }
}

// Three ways the answer goes wrong: no answer, the full answer without its last byte, and the full
// answer 2.5 s late. Each must end in the FW vImag text.
TEST(StartUp, FirmwareTextComesFromTheTimeOutTextWhenTheAnswerIsLateOrShort)
{
    struct Case
    {
        const char *what;
        // An empty optional leaves the query with no scripted answer at all.
        std::optional<Bytes> answer;
        Milliseconds delay;
    };
    const Case cases[] = {
        {"silent", std::nullopt, Milliseconds{0}},
        {"short", hex("5F 32 2E 34 31"), Milliseconds{100}},
        {"late", hex("5F 32 2E 34 31 00"), Milliseconds{2500}},
    };
    for (const Case &c : cases) {
        ShellRig rig;
        rig.chooser.pick(CommMode::Ethernet);
        if (c.answer)
            rig.tcp.answer(firmwareQuery, *c.answer, c.delay);
        rig.window.startUp();
        EXPECT_EQ(rig.window.statusPanels().panelText(5), "FW vImag") << c.what;
        // After its 2 s the query lets a late or short answer in, for 2 s at
        // most, and drops it.
        EXPECT_GE(rig.clock.elapsed(), Milliseconds{2000}) << c.what;
        EXPECT_LE(rig.clock.elapsed(), Milliseconds{4000}) << c.what;
        // Even a failed query is not sent again: nothing is written after the initialise and the
        // one query.
        EXPECT_EQ(rig.tcp.writes, (std::vector<Bytes>{hex("1B 40"), firmwareQuery})) << c.what;
    }
}

// With no settings file, start-up writes the defaults to K360Demo.ini under the config home and
// opens the serial link with them.
TEST(StartUp, EmptyStoreGetsItsDefaultsAndTheLinkUsesThem)
{
    ShellRig rig;
    zel::ConnectionSettings opened;
    // onInitComm copies the settings the link opens its transport with, so the test sees what
    // start-up actually used.
    rig.serial.onInitComm = [&](const zel::ConnectionSettings &settings) { opened = settings; };
    rig.chooser.pick(CommMode::SerialOnly);
    rig.window.startUp();

    EXPECT_TRUE(QFile::exists(rig.configHome.path() + "/Zel/Demos/K360Demo.ini"));
    EXPECT_EQ(opened.lCommPort, 1);
    EXPECT_EQ(opened.lBaudRate, 115200);
    // Parity is held as a lower-case letter, so the stored default None reaches the link as n.
    EXPECT_EQ(opened.sParity, "n");
    EXPECT_EQ(opened.lDataBits, 8);
    EXPECT_EQ(opened.dStopBits, 1.0);
    // The serial link gets the same two writes that the Ethernet start-up sends.
    EXPECT_EQ(rig.serial.writes, (std::vector<Bytes>{hex("1B 40"), firmwareQuery}));
}

TEST(StartUp, ASettingsFileThatIsANamedPipeGivesTheDefaultsAtOnceAndSavingShowsABox)
{
    ShellRig rig;
    const QString folder = rig.configHome.path() + "/Zel/Demos";
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::filesystem::path pipe = (folder + "/K360Demo.ini").toStdString();
    ASSERT_TRUE(zel::test::makeNamedPipe(pipe));
    zel::ConnectionSettings opened;
    rig.serial.onInitComm = [&](const zel::ConnectionSettings &settings) { opened = settings; };
    rig.chooser.pick(CommMode::SerialOnly);
    {
        // A reader opening a named pipe blocks until a writer opens the other end. The watchdog,
        // armed for 2 s, keeps a start-up stuck there from hanging the test, and finish tells
        // whether it had to step in.
        zel::test::PipeWatchdog watchdog(pipe, std::chrono::milliseconds(2000));
        const auto start = std::chrono::steady_clock::now();
        rig.window.startUp();
        // Less than a second, well short of the watchdog's 2 s, shows the pipe was passed over
        // rather than waited on.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_FALSE(watchdog.finish()) << "start-up waited on the pipe";
    }
    EXPECT_EQ(opened.lCommPort, 1);
    EXPECT_EQ(opened.lBaudRate, 115200);
    EXPECT_EQ(opened.sParity, "n");
    EXPECT_EQ(opened.lDataBits, 8);
    EXPECT_EQ(opened.dStopBits, 1.0);
    // Keys that could not be read from the pipe still hold their defaults: handshake 1, the
    // loopback address and port 9001.
    EXPECT_EQ(rig.defs.connection.lHandshake, 1);
    EXPECT_EQ(rig.defs.connection.sIPAddress, "127.0.0.1");
    EXPECT_EQ(rig.defs.connection.lTcpPort, 9001);
    // Start-up shows no box; the failure to store shows only when the operator saves.
    EXPECT_TRUE(rig.prompter.shown.empty());

    rig.prompter.answers = {zel::MessageAnswer::Ok};
    // The editing context is built on the rig's own settings and store, so saveEthernetPage writes
    // through the same store that start-up read.
    zel::ConnectionEditing editing{rig.defs.connection, rig.store, rig.prompter, {}};
    zel::ConnectionSettings confirmed = rig.defs.connection;
    // The confirmed page differs from the held settings only in its port, 9100.
    confirmed.lTcpPort = 9100;
    {
        zel::test::PipeWatchdog watchdog(pipe, std::chrono::milliseconds(2000));
        zel::saveEthernetPage(editing, confirmed);
        EXPECT_FALSE(watchdog.finish()) << "saving waited on the pipe";
    }
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    // The single box names the full path of the file that could not be written.
    EXPECT_EQ(rig.prompter.shown[0].text, "The settings could not be saved to\n" + pipe.string());
    EXPECT_TRUE(std::filesystem::is_fifo(pipe)) << "the pipe is left as it was";
}

// A settings file that is a dangling symbolic link: writing the defaults
// would go through the link and make a file wherever it points.
TEST(StartUp, ASettingsFileThatIsADanglingLinkIsNeitherReadNorWrittenThrough)
{
    ShellRig rig;
    const QString folder = rig.configHome.path() + "/Zel/Demos";
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::filesystem::path link = (folder + "/K360Demo.ini").toStdString();
    const std::filesystem::path target = rig.configHome.path().toStdString() + "/elsewhere.ini";
    // The link points to a file that does not exist, outside the settings folder, in the config
    // home.
    std::filesystem::create_symlink(target, link);
    zel::ConnectionSettings opened;
    rig.serial.onInitComm = [&](const zel::ConnectionSettings &settings) { opened = settings; };
    rig.chooser.pick(CommMode::SerialOnly);
    rig.window.startUp();
    EXPECT_EQ(opened.lBaudRate, 115200);
    EXPECT_EQ(opened.lCommPort, 1);
    EXPECT_TRUE(rig.prompter.shown.empty());
    EXPECT_FALSE(std::filesystem::exists(target)) << "the defaults were written through the link";

    rig.prompter.answers = {zel::MessageAnswer::Ok};
    zel::ConnectionEditing editing{rig.defs.connection, rig.store, rig.prompter, {}};
    // Saving the unchanged settings still tries to write. It must end in the box without creating
    // the target.
    zel::saveEthernetPage(editing, rig.defs.connection);
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_EQ(rig.prompter.shown[0].text, "The settings could not be saved to\n" + link.string());
    EXPECT_FALSE(std::filesystem::exists(target));
    // After the save the settings path is still the symbolic link and not a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(link)));
}

// What can stand at the lock path of the settings file, where a writer of
// the file takes its lock, and what lets a call stuck on it go on.
struct LockPathBlocker
{
    const char *name;
    // Puts the blocker at the given lock path before the rig starts up.
    std::function<void(const std::filesystem::path &)> make;
    // Run by the watchdog when a call is still stuck after 2 s, so that a failing case ends
    // instead of hanging.
    std::function<void(const std::filesystem::path &)> free;
    // True when the save left the blocker as make put it.
    std::function<bool(const std::filesystem::path &)> leftAsItWas;
};

TEST(StartUp, ALockPathThatIsNoRegularFileOrStaysHeldGivesTheDefaultsAtOnceAndSavingShowsABox)
{
    // Holds the lock for the held-lock case across the loop body, because a QLockFile releases its
    // lock when it is destroyed.
    std::unique_ptr<QLockFile> heldElsewhere;
    const LockPathBlocker blockers[] = {
        {"a named pipe",
         [](const std::filesystem::path &lock) { ASSERT_TRUE(zel::test::makeNamedPipe(lock)); },
         [](const std::filesystem::path &lock) {
             // Opening the write end without blocking lets a reader stuck opening the pipe go on.
             // When no reader waits, the open fails and nothing needs closing.
             const int writer = ::open(lock.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
             if (writer >= 0)
                 ::close(writer);
         },
         [](const std::filesystem::path &lock) { return std::filesystem::is_fifo(lock); }},
        {"a folder", [](const std::filesystem::path &lock) { std::filesystem::create_directory(lock); },
         [](const std::filesystem::path &lock) { std::filesystem::remove_all(lock); },
         [](const std::filesystem::path &lock) { return std::filesystem::is_directory(lock); }},
        {"a lock another holds",
         [&](const std::filesystem::path &lock) {
             heldElsewhere = std::make_unique<QLockFile>(QString::fromStdString(lock.string()));
             // tryLock(0) takes the lock without waiting, so the program under test finds it held
             // by another.
             ASSERT_TRUE(heldElsewhere->tryLock(0));
         },
         [](const std::filesystem::path &lock) { std::filesystem::remove(lock); },
         [](const std::filesystem::path &lock) { return std::filesystem::is_regular_file(lock); }},
        {"a dangling symbolic link",
         [](const std::filesystem::path &lock) {
             // The link points into a folder that does not exist, so following it can neither read
             // nor create anything.
             std::filesystem::create_symlink(lock.parent_path() / "nowhere" / "K360Demo.ini.lock", lock);
         },
         [](const std::filesystem::path &lock) { std::filesystem::remove(lock); },
         [](const std::filesystem::path &lock) {
             return std::filesystem::is_symlink(std::filesystem::symlink_status(lock)) &&
                    !std::filesystem::exists(lock);
         }},
    };
    for (const LockPathBlocker &blocker : blockers) {
        SCOPED_TRACE(blocker.name);
        ShellRig rig;
        const QString folder = rig.configHome.path() + "/Zel/Demos";
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString settingsFile = folder + "/K360Demo.ini";
        const std::filesystem::path lock = (settingsFile + ".lock").toStdString();
        blocker.make(lock);
        zel::ConnectionSettings opened;
        // Set away from 9001 so that reading 9001 afterwards shows the defaults reached the link.
        opened.lTcpPort = 0;
        rig.serial.onInitComm = [&](const zel::ConnectionSettings &settings) { opened = settings; };
        rig.chooser.pick(CommMode::SerialOnly);
        {
            // CallWatchdog runs free after 2 s if start-up is still blocked, and finish tells
            // whether it had to.
            zel::test::CallWatchdog watchdog([&] { blocker.free(lock); }, std::chrono::milliseconds(2000));
            const auto start = std::chrono::steady_clock::now();
            rig.window.startUp();
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
            EXPECT_FALSE(watchdog.finish()) << "start-up waited on the lock";
        }
        EXPECT_EQ(opened.lCommPort, 1);
        EXPECT_EQ(opened.lBaudRate, 115200);
        EXPECT_EQ(opened.lTcpPort, 9001);
        EXPECT_EQ(rig.defs.connection.sIPAddress, "127.0.0.1");
        EXPECT_TRUE(rig.prompter.shown.empty());
        // With the lock path blocked no defaults may be written, so the settings file must still
        // be absent.
        EXPECT_FALSE(QFile::exists(settingsFile)) << "defaults were written past the lock";

        rig.prompter.answers = {zel::MessageAnswer::Ok};
        zel::ConnectionEditing editing{rig.defs.connection, rig.store, rig.prompter, {}};
        zel::ConnectionSettings confirmed = rig.defs.connection;
        confirmed.lTcpPort = 9100;
        {
            zel::test::CallWatchdog watchdog([&] { blocker.free(lock); }, std::chrono::milliseconds(2000));
            zel::saveEthernetPage(editing, confirmed);
            EXPECT_FALSE(watchdog.finish()) << "saving waited on the lock";
        }
        ASSERT_EQ(rig.prompter.shown.size(), 1u);
        EXPECT_EQ(rig.prompter.shown[0].text,
                  "The settings could not be saved to\n" + settingsFile.toStdString());
        EXPECT_TRUE(blocker.leftAsItWas(lock));
        EXPECT_FALSE(QFile::exists(settingsFile));
        // Releases the held lock before the next blocker's rig is built; in the other cases the
        // pointer is null and reset does nothing.
        heldElsewhere.reset();
    }
}

// A stored setting of every key, none of them a default.
constexpr const char *completeSettings = "[Communications]\n"
                                         "StopBits=2\nParity=Even\nDataBits=7\nCommPort=3\n"
                                         "BaudRate=9600\nHandShaking=None\nIPAddress=10.1.2.3\nPort=9100\n";

// Checks that every key of completeSettings was read: Even becomes e, handshake None becomes 0 and
// StopBits=2 becomes 2.0.
void expectTheCompleteSettings(const zel::ConnectionSettings &opened)
{
    EXPECT_EQ(opened.lCommPort, 3);
    EXPECT_EQ(opened.lBaudRate, 9600);
    EXPECT_EQ(opened.sParity, "e");
    EXPECT_EQ(opened.lDataBits, 7);
    EXPECT_EQ(opened.dStopBits, 2.0);
    EXPECT_EQ(opened.lHandshake, 0);
    EXPECT_EQ(opened.sIPAddress, "10.1.2.3");
    EXPECT_EQ(opened.lTcpPort, 9100);
}

// Returns an empty array when the file cannot be opened, so a missing file differs from any
// non-empty stored text.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Start-up writes nothing to a complete file, so a lock that another holds
// (another copy of the program saving) does not keep it from reading it.
TEST(StartUp, ACompleteSettingsFileIsReadAndKeptWhileAnotherHoldsItsLock)
{
    ShellRig rig;
    const QString folder = rig.configHome.path() + "/Zel/Demos";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString settingsFile = folder + "/K360Demo.ini";
    {
        QFile file(settingsFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(completeSettings);
    }
    // The lock another copy holds. Start-up must neither wait on it nor need it, since a complete
    // file needs no writing.
    QLockFile heldElsewhere(settingsFile + ".lock");
    ASSERT_TRUE(heldElsewhere.tryLock(0));
    zel::ConnectionSettings opened;
    rig.serial.onInitComm = [&](const zel::ConnectionSettings &settings) { opened = settings; };
    rig.chooser.pick(CommMode::SerialOnly);
    rig.window.startUp();
    expectTheCompleteSettings(opened);
    // The file is unchanged byte for byte: start-up did not rewrite the keys it read.
    EXPECT_EQ(contentsOf(settingsFile), QByteArray(completeSettings));
    EXPECT_TRUE(rig.prompter.shown.empty());
}

// A lock that cannot be made at all (a folder without write rights) holds
// nothing up: what is stored is read, and the defaults due are used without
// being written.
TEST(StartUp, ASettingsFolderWithoutWriteRightsIsReadAsItStands)
{
    // Under root the folder's missing write rights would not hold, so this pass hands over to
    // runAgainAsNobody and ends.
    if (::geteuid() == 0) {
        runAgainAsNobody();
        return;
    }
    ShellRig rig;
    const QString folder = rig.configHome.path() + "/Zel/Demos";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString settingsFile = folder + "/K360Demo.ini";
    // Only two keys are stored, so the others are due defaults that cannot be written.
    const QByteArray stored = "[Communications]\nBaudRate=9600\nPort=9100\n";
    {
        QFile file(settingsFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    // 0555 leaves the folder readable and searchable but not writable, so neither a lock file nor
    // a new settings file can be made in it.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    zel::ConnectionSettings opened;
    rig.serial.onInitComm = [&](const zel::ConnectionSettings &settings) { opened = settings; };
    rig.chooser.pick(CommMode::SerialOnly);
    rig.window.startUp();
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    // The stored keys win, 9600 baud and port 9100, and the rest fall back to the defaults, port 1
    // and 8 data bits.
    EXPECT_EQ(opened.lBaudRate, 9600);
    EXPECT_EQ(opened.lTcpPort, 9100);
    EXPECT_EQ(opened.lCommPort, 1);
    EXPECT_EQ(opened.lDataBits, 8);
    EXPECT_EQ(contentsOf(settingsFile), stored);
    // The lock could not be made, and no lock file is left behind.
    EXPECT_FALSE(QFile::exists(settingsFile + ".lock"));
    EXPECT_TRUE(rig.prompter.shown.empty());
}

TEST(StartUp, CancelInAFailureBoxEndsTheProgramWithNothingSent)
{
    ShellRig rig;
    rig.chooser.pick(CommMode::Ethernet);
    // Opening the TCP link fails at once, before anything can be written.
    rig.tcp.onInitComm = [](const zel::ConnectionSettings &) { throw zel::TcpConnectFailed(9); };
    rig.prompter.answers = {zel::MessageAnswer::Cancel};
    // Cancel in the failure box ends the program. The rig's throwing program control then raises
    // ProgramEnded out of startUp, after exactly one end call.
    EXPECT_THROW(rig.window.startUp(), ProgramEnded);
    EXPECT_EQ(rig.throwingProgram.endCalls, 1);
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_EQ(rig.prompter.shown[0].title, "Serial Port Error");
    EXPECT_TRUE(rig.tcp.writes.empty());
    EXPECT_TRUE(rig.serial.writes.empty());
}

TEST(StartUp, ALinkThatFailsAfterOpeningGivesOneBoxAndTheWindowStillComesUp)
{
    ShellRig rig;
    rig.chooser.pick(CommMode::Ethernet);
    // The link opens, but transmitting fails, so start-up meets the failure on its first write.
    rig.tcp.failTransmit = true;
    rig.prompter.answers = {zel::MessageAnswer::Ok};
    rig.window.startUp();
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_EQ(rig.prompter.shown[0].title, "Printer Link Error");
    EXPECT_EQ(rig.window.statusPanels().panelText(4), "Demo Version " ZEL_TEST_VERSION);
    // With no answer read, the firmware panel keeps only its FW v prefix.
    EXPECT_EQ(rig.window.statusPanels().panelText(5), "FW v");
    // The busy state is released after the failure, so the window that comes up still takes
    // clicks.
    EXPECT_FALSE(rig.busy.busy());
}

TEST(ShutDown, ExitAndTheCloseBoxCloseTheLinkAndEndTheProgramOnce)
{
    // One pass presses Exit; the other closes the window as the close box would.
    for (const bool byExitButton : {true, false}) {
        RecordingProgramControl program;
        // The rig takes a recording program control, whose endCalls counts the ends so the test
        // can check there is exactly one.
        ShellRig rig(&program);
        rig.chooser.pick(CommMode::Ethernet);
        rig.window.startUp();
        rig.window.show();
        if (byExitButton)
            rig.window.findChild<QPushButton *>("cmdExit")->click();
        else
            rig.window.close();
        EXPECT_EQ(program.endCalls, 1) << byExitButton;
        // Whichever way the window went, the link was closed at least once and is left closed.
        EXPECT_GE(rig.tcp.callCount("CloseComm"), 1) << byExitButton;
        EXPECT_FALSE(rig.tcp.portOpen) << byExitButton;
        EXPECT_FALSE(rig.window.isVisible());
    }
}

TEST(CommSetup, ReopensTheLinkOfTheNewlyChosenMode)
{
    ShellRig rig;
    rig.chooser.pick(CommMode::Ethernet);
    rig.window.startUp();
    // Picking serial before pressing CmdComm makes the chooser answer with that mode when Comm
    // Setup asks.
    rig.chooser.pick(CommMode::SerialOnly);
    rig.window.findChild<QPushButton *>("CmdComm")->click();
    EXPECT_EQ(rig.defs.iCommMode, CommMode::SerialOnly);
    EXPECT_EQ(rig.serial.callCount("InitComm"), 1);
    // The chooser was shown twice: once at start-up and once by Comm Setup.
    EXPECT_EQ(rig.chooser.shownCount, 2);
}

// An erase whose acknowledgement comes 3 s late; Comm Setup pressed 1 s into
// the wait, where the operator would take 2.5 s over the dialog.
TEST(CommSetup, IsRefusedWhileAJobWaitsForItsAnswerSoTheEraseCompletes)
{
    // Both link modes, since the refusal must hold whichever transport the job waits on.
    for (const CommMode mode : {CommMode::SerialOnly, CommMode::Ethernet}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ShellRig rig;
        rig.defs.iCommMode = mode;
        rig.defs.sModelName = "K360";
        rig.defs.iEraseWaitCount = 5;
        zel::testing::FakeTransport &printer = mode == CommMode::Ethernet ? rig.tcp : rig.serial;
        // The first command's one-byte answer comes only after 3 s of fake time.
        printer.answer(hex("1D 40 31"), hex("00"), Milliseconds{3000});
        // If Comm Setup did show the chooser, this step would spend 2.5 s of fake time in it; the
        // test expects it never to run.
        rig.chooser.steps.push_back([&rig, mode] {
            rig.clock.advance(Milliseconds{2500});
            return mode;
        });
        // At 1 s into the wait, Comm Setup is pressed from inside the erase's waiting.
        rig.clock.after(Milliseconds{1000},
                        [&rig] { rig.window.findChild<QPushButton *>("CmdComm")->click(); });
        // Yes answers the erase's confirmation, which is the one Warning! box shown.
        rig.prompter.answers = {zel::MessageAnswer::Yes};
        rig.window.findChild<QPushButton *>("cmdEraseFlash")->click();

        EXPECT_EQ(rig.chooser.shownCount, 0) << "Comm Setup ran inside the erase";
        EXPECT_EQ(printer.callCount("InitComm"), 0);
        // The first command and the one after its late answer are both written, so the erase ran
        // to its end.
        EXPECT_EQ(printer.writes, (std::vector<Bytes>{hex("1D 40 31"), hex("1D 22 31")}));
        ASSERT_EQ(rig.prompter.shown.size(), 1u) << rig.prompter.shown.back().text;
        EXPECT_EQ(rig.prompter.shown[0].title, "Warning!");
        // Exactly 3 s passed: the wait ended on the answer, and Comm Setup added none of its 2.5
        // s.
        EXPECT_EQ(rig.clock.elapsed(), Milliseconds{3000});
        EXPECT_FALSE(rig.busy.busy());

        // Once the job is over, Comm Setup works again.
        rig.chooser.steps.clear();
        rig.chooser.pick(mode);
        rig.window.findChild<QPushButton *>("CmdComm")->click();
        EXPECT_EQ(rig.chooser.shownCount, 1);
        EXPECT_EQ(printer.callCount("InitComm"), 1);
    }
}

// True only while the application's override cursor has the wait shape; with no override cursor it
// is false.
bool hourglassShows()
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

TEST(BusyGuard, AGuardedButtonDoesNothingWhileTheBusyStateIsHeld)
{
    ShellRig rig;
    int printed = 0;
    QPushButton print("Print");
    QObject::connect(&print, &QPushButton::clicked,
                     [&] { rig.window.jobs().runPrintJob([&] { ++printed; }); });

    // Two starts and one end leave the busy state still held, because starts and ends are counted
    // rather than toggled.
    rig.window.jobs().PrtMsgStart();
    rig.window.jobs().PrtMsgStart();
    rig.window.jobs().PrtMsgEnd();
    print.click();
    EXPECT_EQ(printed, 0);
    EXPECT_TRUE(hourglassShows());
    // Only the end that matches the first start removes the override cursor and frees the guarded
    // button.
    rig.window.jobs().PrtMsgEnd();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(rig.window.jobs().busy());
    print.click();
    EXPECT_EQ(printed, 1);

    rig.busy.showHourglass(); // the link holds it, as while it opens
    print.click();
    EXPECT_EQ(printed, 1);
    rig.busy.showArrow();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(BusyGuard, ALinkFailureInAJobClosesTheBoxAndShowsOneMessage)
{
    ShellRig rig;
    rig.prompter.answers = {zel::MessageAnswer::Ok};
    // The job itself makes the transport fail and then sends, so the failure rises inside
    // runPrintJob.
    const bool ran = rig.window.jobs().runPrintJob([&] {
        rig.tcp.failTransmit = true;
        rig.tcp.Transmit(hex("1B 40"));
    });
    // runPrintJob still returns true: the job ran even though its link failed.
    EXPECT_TRUE(ran);
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_EQ(rig.prompter.shown[0].title, "Printer Link Error");
    EXPECT_FALSE(rig.window.jobs().busy());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The busy box, FrmPrintMsg, must not be left on screen after the failure.
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->objectName() == "FrmPrintMsg" && widget->isVisible());
}

} // namespace
