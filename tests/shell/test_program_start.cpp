// The whole program as it starts, with its registry folder where nothing can
// be read from it: behind a symbolic link loop, or behind a folder the user
// has no rights to. The program still connects over TCP to the virtual
// printer and comes up, and "System Info..." shows its box.
#include "com/apartment.h"
#include "com/message_box.h"
#include "modal_operator.h"
#include "registry/registry.h"
#include "run_as_nobody.h"
#include "shell/demo_program.h"
#include "shell/system_information.h"
#include "sim/virtual_printer.h"
#include "support/link_fakes.h"
#include "support/scoped_environment.h"
#include "temporary_config_home.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace zel {
namespace {

using namespace std::chrono_literals;
using testing::ModalOperator;

// Ten seconds to wait for the printer's bytes to arrive.
constexpr Milliseconds patience{10000};

// What one start leaves behind: the firmware panel text, every byte the virtual printer received,
// the texts of the boxes that were answered, and any modal window the operator had no plan for.
struct StartOutcome
{
    std::string firmwarePanel;
    Bytes received;
    std::vector<std::string> boxTexts;
    std::vector<std::string> unplanned;
};

// Starts the program with the registry in `registryFolder`: settings name
// the virtual printer's port, the comm-mode dialog is answered "Ethernet",
// and once the window is up the about box's "System Info..." is pressed.
StartOutcome startProgram(const QString &registryFolder)
{
    // Adds this request and answer pair at the front of the virtual printer's rules.
    sim::PrinterOptions options;
    options.rules.insert(options.rules.begin(),
                         sim::Rule{hex("1D 49 40 A3"), {sim::Answer::bytes(hex("5F 32 2E 34 31 00"))}});
    sim::VirtualPrinter printer(options);
    printer.start();

    testing::TemporaryConfigHome configHome;
    QDir().mkpath(configHome.path() + "/Zel/Demos");
    QFile settings(configHome.path() + "/Zel/Demos/K360Demo.ini");
    settings.open(QIODevice::WriteOnly);
    settings.write("[Communications]\nIPAddress=127.0.0.1\nPort=" + QByteArray::number(printer.tcpPort()) +
                   "\n");
    settings.close();
    // The registry folder is set for the rest of this function only.
    const test::ScopedEnvironment registry("ZEL_REGISTRY_DIR", registryFolder);

    // The comm-mode dialog is answered with the optEtherEther choice.
    ModalOperator operatorAtTheScreen;
    operatorAtTheScreen.picksCommMode("optEtherEther");
    StartOutcome outcome;
    {
        DemoProgram program;
        program.window().startUp();
        outcome.firmwarePanel = program.window().statusPanels().panelText(5).toStdString();

        // The about box is handled twice. First cmdSysInfo is pressed, then the one box it raises
        // gets Ok, then cmdOK closes the about box. Emitting aboutRequested opens it.
        operatorAtTheScreen.then("frmAbout", ModalOperator::click("cmdSysInfo"));
        operatorAtTheScreen.pressesOkInABox();
        operatorAtTheScreen.then("frmAbout", ModalOperator::click("cmdOK"));
        emit program.window().aboutRequested();
    }
    com::setMessageBoxHandler({});
    com::leaveApartment();
    // Waits until six bytes have arrived, the length of the expected sequence, or until patience
    // runs out.
    printer.waitForReceived(6, patience);
    outcome.received = printer.received();
    outcome.boxTexts = operatorAtTheScreen.boxTexts;
    outcome.unplanned = operatorAtTheScreen.unplanned;
    return outcome;
}

// Shared by both unreadable-registry starts: the window came up with a firmware version, the
// printer received exactly these six bytes, one box said System Information is unavailable, and no
// modal was unplanned.
void expectStartedAndSystemInfoUnavailable(const StartOutcome &outcome)
{
    EXPECT_EQ(outcome.firmwarePanel, "FW v2.41");
    EXPECT_EQ(outcome.received, hex("1B 40 1D 49 40 A3"));
    EXPECT_EQ(outcome.boxTexts, std::vector<std::string>{"System Information Is Unavailable At This Time"});
    // The message is streamed only when the check fails, so front() is reached only on a non-empty
    // list.
    EXPECT_TRUE(outcome.unplanned.empty()) << outcome.unplanned.front();
}

TEST(ProgramStart, RegistryBehindASymbolicLinkLoop)
{
    QTemporaryDir base;
    const QString loop = base.path() + "/loop";
    // A symbolic link that points at itself, so no path through it resolves.
    ASSERT_EQ(::symlink(QFile::encodeName(loop).constData(), QFile::encodeName(loop).constData()), 0);
    expectStartedAndSystemInfoUnavailable(startProgram(loop + "/registry"));
}

// A read from LocalMachine and a write to CurrentUser through the loop both surface as
// RegistryError.
TEST(Registry, AFolderBehindALoopIsAnErrorOfTheRegistryForReadsAndWrites)
{
    QTemporaryDir base;
    const std::string loop = (base.path() + "/loop").toStdString();
    ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
    const registry::Registry hives(loop + "/registry");
    EXPECT_THROW(hives.value(registry::Root::LocalMachine, "SOFTWARE", "PATH"), registry::RegistryError);
    registry::Registry writable(loop + "/registry");
    EXPECT_THROW(
        writable.setValue(registry::Root::CurrentUser, "Software", "x", registry::Value::string("y")),
        registry::RegistryError);
}

// The tool's path is stored under msinfoKey, but the launcher throws bad_alloc. StartSysInfo still
// ends with the one unavailable box and does not let the exception escape.
TEST(SystemInfo, AToolWhoseStartThrowsShowsTheBox)
{
    QTemporaryDir base;
    registry::Registry hives(base.path().toStdString());
    hives.setValue(registry::Root::LocalMachine, msinfoKey, "PATH", registry::Value::string("/bin/msinfo"));
    testing::ScriptedPrompter prompter;
    prompter.answers = {MessageAnswer::Ok};
    StartSysInfo(
        hives, [](const std::string &, const std::vector<std::string> &) -> bool { throw std::bad_alloc(); },
        prompter);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].text, "System Information Is Unavailable At This Time");
}

using testing::runAgainAsNobody;

TEST(ProgramStart, RegistryBehindAFolderWithoutRights)
{
    // Root is not stopped by mode bits, so the work is handed to runAgainAsNobody and this process
    // returns.
    if (::geteuid() == 0) {
        runAgainAsNobody();
        return;
    }
    QTemporaryDir base;
    const QString locked = base.path() + "/locked";
    ASSERT_TRUE(QDir().mkpath(locked + "/registry"));
    // Mode 0 on the parent makes the registry folder inside unreachable.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    const StartOutcome outcome = startProgram(locked + "/registry");
    ::chmod(QFile::encodeName(locked).constData(), 0700);
    expectStartedAndSystemInfoUnavailable(outcome);
}

// The registry is written once, then made read-only. Starting the tool must read its path, show no
// box and add no file.
TEST(SystemInfo, ARegistryInAFolderWithoutWriteRightsIsReadAndLeftAsItWas)
{
    if (::geteuid() == 0) {
        runAgainAsNobody();
        return;
    }
    QTemporaryDir base;
    const std::string folder = (base.path() + "/registry").toStdString();
    registry::Registry hives(folder);
    hives.setValue(registry::Root::LocalMachine, msinfoKey, "PATH", registry::Value::string("/bin/msinfo"));
    // Lock files left by the write are removed, so the before listing holds only what must stay.
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".lock")
            std::filesystem::remove(entry.path());
    // Sets of paths compare independent of the directory's listing order.
    const std::set<std::filesystem::path> before{std::filesystem::directory_iterator(folder), {}};
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

    std::vector<std::string> started;
    testing::ScriptedPrompter prompter;
    StartSysInfo(
        hives,
        [&](const std::string &program, const std::vector<std::string> &) {
            started.push_back(program);
            return true;
        },
        prompter);
    const std::set<std::filesystem::path> after{std::filesystem::directory_iterator(folder), {}};
    ::chmod(folder.c_str(), 0700);
    EXPECT_EQ(started, std::vector<std::string>{"/bin/msinfo"});
    EXPECT_TRUE(prompter.shown.empty()) << prompter.shown.front().text;
    EXPECT_EQ(after, before) << "reading made no file";
}

} // namespace
} // namespace zel
