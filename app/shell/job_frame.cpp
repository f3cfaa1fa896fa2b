#include "job_frame.h"

#include "busy_state.h"
#include "link/link_error.h"
#include "link/prompter.h"
#include "link/scope_end.h"
#include "print_message.h"

#include <optional>

namespace zel {
namespace {

// Runs the operation; what a link failure says, if one happened.
std::optional<std::string> failureOf(const std::function<void()> &operation)
{
    try {
        operation();
        return std::nullopt;
    } catch (const LinkError &failure) {
        return std::string(failure.what());
    }
}

} // namespace

Message linkFailureMessage(const std::string &what)
{
    return {"The connection to the printer failed.\n" + what + "\nUse Comm Setup to connect again.",
            "Printer Link Error", MessageIcon::Exclamation, MessageButtons::Ok};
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
    std::optional<std::string> failure;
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
        prompter.show(linkFailureMessage(*failure));
    return true;
}

bool runQuietJob(BusyState &busy, Prompter &prompter, const std::function<void()> &job)
{
    if (busy.busy())
        return false;
    std::optional<std::string> failure;
    {
        BusyHold hold(busy);
        failure = failureOf(job);
    }
    if (failure)
        prompter.show(linkFailureMessage(*failure));
    return true;
}

bool reportLinkFailure(Prompter &prompter, const std::function<void()> &operation)
{
    const std::optional<std::string> failure = failureOf(operation);
    if (failure)
        prompter.show(linkFailureMessage(*failure));
    return !failure;
}

} // namespace zel
