// Whatever a job throws, the click that started it ends with one box, the
// busy state released and the window ready for the next job: a link error,
// a CommError of a USB control call, a command builder's invalid_argument, a
// file-system error, a plain runtime_error, a thrown int.
#include "link/commands.h"
#include "link/link_error.h"
#include "shell/job_frame.h"
#include "shell_rig.h"

#include <QApplication>
#include <QPushButton>
#include <filesystem>
#include <gtest/gtest.h>

namespace zel {
namespace {

using testing::ShellRig;

// One way a job can fail: a label for the trace, a callable that throws, and the single Message
// the click must show.
struct Failure
{
    const char *what;
    std::function<void()> raise;
    Message box;
};

// Asks the size of a file that is not there: a file-system error.
void sizeOfAMissingFile()
{
    // The no-argument overload of file_size reports the missing path by throwing filesystem_error.
    // The cast discards the unused size.
    static_cast<void>(std::filesystem::file_size("/nonexistent/zel-logo.lgo"));
}

std::vector<Failure> failures()
{
    // The library's message text is only known at run time, so it is captured by raising the same
    // error here. If nothing were thrown, the expected text would end at the newline.
    const std::string fileError = [] {
        try {
            sizeOfAMissingFile();
        } catch (const std::filesystem::filesystem_error &error) {
            return std::string(error.what());
        }
        return std::string();
    }();
    // Two box families appear. LinkError, CommError and ConnectionLost give "Printer Link Error"
    // with an exclamation icon, their own text and the Comm Setup hint; a lost connection says
    // "was lost" and the others say "failed". Everything else gives the critical "Zel Printer
    // Demo" box with what(), or "An error of an unknown kind." for a thrown int.
    return {
        {"runtime_error",
         [] { throw std::runtime_error("out of paper rolls"); },
         {"The job stopped on an unexpected error.\nout of paper rolls", "Zel Printer Demo",
          MessageIcon::Critical, MessageButtons::Ok}},
        {"command builder",
         [] { cmd::barCodeUpcA("123"); },
         {"The job stopped on an unexpected error.\nbarCodeUpcA: needs 11 digits, got \"123\"",
          "Zel Printer Demo", MessageIcon::Critical, MessageButtons::Ok}},
        {"file system",
         sizeOfAMissingFile,
         {"The job stopped on an unexpected error.\n" + fileError, "Zel Printer Demo", MessageIcon::Critical,
          MessageButtons::Ok}},
        {"USB control",
         [] { throw CommError(8012, "The port is not open."); },
         {"The connection to the printer failed.\nThe port is not open.\nUse Comm Setup to connect again.",
          "Printer Link Error", MessageIcon::Exclamation, MessageButtons::Ok}},
        {"not an exception class",
         [] { throw 42; },
         {"The job stopped on an unexpected error.\nAn error of an unknown kind.", "Zel Printer Demo",
          MessageIcon::Critical, MessageButtons::Ok}},
        {"connection lost, Comm Setup connects",
         [] { throw ConnectionLost("The serial device hung up or failed."); },
         {"The connection to the printer was lost.\nThe serial device hung up or failed.\nUse Comm Setup to "
          "connect again.",
          "Printer Link Error", MessageIcon::Exclamation, MessageButtons::Ok}},
        // The link, not the transport, knows whether an attempt follows: over
        // USB none does.
        {"connection lost, a transport that says the link connects again",
         [] {
             // The box text is the same as for a loss without AfterLoss::LinkConnectsAgain, still
             // pointing to Comm Setup.
             throw ConnectionLost("The printer closed or reset the TCP connection.",
                                  AfterLoss::LinkConnectsAgain);
         },
         {"The connection to the printer was lost.\nThe printer closed or reset the TCP connection.\nUse "
          "Comm Setup to connect again.",
          "Printer Link Error", MessageIcon::Exclamation, MessageButtons::Ok}},
        {"link",
         [] { throw LinkError("The connection to the printer is closed."); },
         {"The connection to the printer failed.\nThe connection to the printer is closed.\nUse Comm Setup "
          "to connect again.",
          "Printer Link Error", MessageIcon::Exclamation, MessageButtons::Ok}},
    };
}

// The "Printing..." box is the top-level widget named FrmPrintMsg; after a failure it must no
// longer be visible.
bool printMessageShows()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "FrmPrintMsg" && widget->isVisible())
            return true;
    return false;
}

// A print job in the "Printing..." box, and a maintenance command that runs
// outside the job frame but holds the hourglass.
constexpr const char *buttons[] = {"cmdRemoteDiag", "cmdResetFirmware"};

// Each button and failure pair gets a fresh rig on USB. The fault fires from beforeTransmit, so it
// strikes at the job's first write, inside the click.
TEST(JobFailure, EveryExceptionGivesOneBoxReleasesTheBusyStateAndTheNextJobRuns)
{
    for (const char *button : buttons) {
        for (const Failure &failure : failures()) {
            SCOPED_TRACE(std::string(button) + ", " + failure.what);
            ShellRig rig;
            rig.chooser.pick(CommMode::Usb);
            rig.window.startUp();
            // Start-up traffic is dropped, so the check after the second click sees only that
            // job's bytes.
            rig.usb.writes.clear();
            // Captured by reference, so clearing it lets the second click run without the fault.
            bool armed = true;
            rig.usb.beforeTransmit = [&](const Bytes &) {
                if (armed)
                    failure.raise();
            };
            auto *control = rig.window.findChild<QPushButton *>(button);
            ASSERT_NE(control, nullptr);
            // One Ok is queued for the one box expected.
            rig.prompter.answers = {MessageAnswer::Ok};

            control->click();

            EXPECT_EQ(rig.prompter.shown, std::vector<Message>{failure.box});
            EXPECT_FALSE(rig.busy.busy());
            // A null override cursor means the hourglass was taken down.
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
            EXPECT_FALSE(printMessageShows());

            armed = false;
            control->click();
            EXPECT_FALSE(rig.usb.writes.empty()) << "the next job sent nothing";
            // The second job adds no box, so the count stays at the one from the failure.
            EXPECT_EQ(rig.prompter.shown.size(), 1u);
            EXPECT_FALSE(rig.busy.busy());
        }
    }
}

// The Ethernet link opens and then fails at its purge inside startUp. startUp still returns with
// exactly one link error box, nothing written, and a bare "FW v" panel because no version was
// read.
TEST(JobFailure, AFailureWhileTheLinkOpensAtStartUpGivesOneBoxAndTheWindowComesUp)
{
    ShellRig rig;
    rig.chooser.pick(CommMode::Ethernet);
    rig.tcp.failPurge = true; // the connection fails at the purge right after it opened
    rig.prompter.answers = {MessageAnswer::Ok};
    rig.window.startUp();
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    EXPECT_EQ(rig.prompter.shown[0].title, "Printer Link Error");
    EXPECT_TRUE(rig.tcp.writes.empty()) << "nothing is sent on a link that failed to open";
    EXPECT_EQ(rig.window.statusPanels().panelText(5), "FW v");
    EXPECT_FALSE(rig.busy.busy());
}

TEST(JobFailure, CommSetupThatThrowsGivesOneBox)
{
    ShellRig rig;
    rig.chooser.pick(CommMode::Ethernet);
    rig.window.startUp();
    // The next comm-mode choice throws instead of returning a mode.
    rig.chooser.steps.push_back([]() -> CommMode { throw std::runtime_error("no dialog"); });
    rig.prompter.answers = {MessageAnswer::Ok};
    rig.window.findChild<QPushButton *>("CmdComm")->click();
    ASSERT_EQ(rig.prompter.shown.size(), 1u);
    // Comm Setup's failure gives the same unexpected-error box that jobFailureMessage builds for a
    // job.
    EXPECT_EQ(rig.prompter.shown[0], jobFailureMessage("no dialog"));
    EXPECT_FALSE(rig.busy.busy());
}

} // namespace
} // namespace zel
