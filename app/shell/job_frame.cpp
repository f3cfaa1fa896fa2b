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

// A failed operation, and the box that tells it: none when a handler that
// ran inside the job told its lost connection already.
struct Failure
{
    std::optional<Message> box;
};

// Runs the operation; its failure, if one happened. Nothing the job throws
// may pass on into the Qt slot that started it.
std::optional<Failure> failureOf(const std::function<void()> &operation)
{
    try {
        operation();
        return std::nullopt;
    } catch (const ConnectionLost &lost) {
        if (lost.toldBefore())
            return Failure{};
        return Failure{connectionLostMessage(lost.what(), lost.next())};
    } catch (const PrinterSilent &silent) {
        return Failure{printerSilentMessage(silent.what())};
    } catch (const LinkError &failure) {
        return Failure{linkFailureMessage(failure.what())};
    } catch (const CommError &failure) {
        return Failure{linkFailureMessage(failure.what())};
    } catch (const std::exception &failure) {
        return Failure{jobFailureMessage(failure.what())};
    } catch (const ProgramEnding &) {
        throw;
    } catch (...) {
        return Failure{jobFailureMessage(unknownFailure)};
    }
}

void tell(Prompter &prompter, const std::optional<Failure> &failure)
{
    if (failure && failure->box)
        prompter.show(*failure->box);
}

// Runs `job` holding the busy state; its box shows once the state is
// released, so the attempt that follows a lost connection waits for it.
std::optional<Failure> runHolding(BusyState &busy, Prompter &prompter, const std::function<void()> &job)
{
    std::optional<Failure> failure;
    {
        BusyHold hold(busy);
        failure = failureOf(job);
    }
    tell(prompter, failure);
    return failure;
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
    runHolding(box.busyState(), prompter, [&] {
        if (beforeBox)
            beforeBox();
        box.PrtMsgStart();
        ScopeEnd end([&box] { box.PrtMsgEnd(); });
        job();
    });
    return true;
}

bool runQuietJob(BusyState &busy, Prompter &prompter, const std::function<void()> &job)
{
    if (busy.busy())
        return false;
    runHolding(busy, prompter, job);
    return true;
}

bool runStartUpJob(BusyState &busy, Prompter &prompter, const std::function<void()> &job)
{
    return !runHolding(busy, prompter, job);
}

bool reportLinkFailure(Prompter &prompter, const std::function<void()> &operation)
{
    const std::optional<Failure> failure = failureOf(operation);
    tell(prompter, failure);
    return !failure;
}

} // namespace zel
