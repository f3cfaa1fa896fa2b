#include "job_frame.h"

#include "busy_state.h"
#include "link/link_error.h"
#include "link/program_control.h"
#include "link/prompter.h"
#include "link/scope_end.h"
#include "print_message.h"
#include "program_version.h"

#include <optional>

namespace zel {
namespace {

// What the box says of a thrown value that carries no description.
constexpr const char *unknownFailure = "An error of an unknown kind.";

// Runs the operation; the box of its failure, if one happened. Nothing the
// job throws may pass on into the Qt slot that started it.
std::optional<Message> failureOf(const std::function<void()> &operation)
{
    try {
        operation();
        return std::nullopt;
    } catch (const ConnectionLost &lost) {
        return connectionLostMessage(lost.what(), lost.next());
    } catch (const PrinterSilent &silent) {
        return printerSilentMessage(silent.what());
    } catch (const LinkError &failure) {
        return linkFailureMessage(failure.what());
    } catch (const CommError &failure) {
        return linkFailureMessage(failure.what());
    } catch (const std::exception &failure) {
        return jobFailureMessage(failure.what());
    } catch (const ProgramEnding &) {
        throw;
    } catch (...) {
        return jobFailureMessage(unknownFailure);
    }
}

Message linkErrorBox(const std::string &text)
{
    return {text, "Printer Link Error", MessageIcon::Exclamation, MessageButtons::Ok};
}

} // namespace

Message linkFailureMessage(const std::string &what)
{
    return linkErrorBox("The connection to the printer failed.\n" + what +
                        "\nUse Comm Setup to connect again.");
}

Message connectionLostMessage(const std::string &what, AfterLoss next)
{
    const char *nextStep = next == AfterLoss::LinkConnectsAgain
                               ? "\nThe program connects to the printer again when you close this box."
                               : "\nUse Comm Setup to connect again.";
    return linkErrorBox("The connection to the printer was lost.\n" + what + nextStep);
}

Message printerSilentMessage(const std::string &what)
{
    return linkErrorBox(what + "\nCheck the printer and its connection.");
}

Message jobFailureMessage(const std::string &what)
{
    return {"The job stopped on an unexpected error.\n" + what, programTitle, MessageIcon::Critical,
            MessageButtons::Ok};
}

bool runPrintJob(PrintMessage &box, Prompter &prompter, const std::function<void()> &job)
{
    return runPrintJob(box, prompter, {}, job);
}

bool runPrintJob(PrintMessage &box, Prompter &prompter, const std::function<void()> &beforeBox,
                 const std::function<void()> &job)
{
    if (box.busyState().busy())
        return false;
    std::optional<Message> failure;
    {
        BusyHold hold(box.busyState());
        failure = failureOf([&] {
            if (beforeBox)
                beforeBox();
            box.PrtMsgStart();
            ScopeEnd end([&box] { box.PrtMsgEnd(); });
            job();
        });
    }
    if (failure)
        prompter.show(*failure);
    return true;
}

bool runQuietJob(BusyState &busy, Prompter &prompter, const std::function<void()> &job)
{
    if (busy.busy())
        return false;
    std::optional<Message> failure;
    {
        BusyHold hold(busy);
        failure = failureOf(job);
    }
    if (failure)
        prompter.show(*failure);
    return true;
}

bool reportLinkFailure(Prompter &prompter, const std::function<void()> &operation)
{
    const std::optional<Message> failure = failureOf(operation);
    if (failure)
        prompter.show(*failure);
    return !failure;
}

} // namespace zel
