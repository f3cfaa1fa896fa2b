// How a print button runs its job: not at all while another job holds the
// busy state, inside the "Printing..." box, and with a link failure ending
// the job with one box instead of ending the program.
#pragma once

#include <functional>
#include <string>

namespace zel {

class BusyState;
class PrintMessage;
class Prompter;
struct Message;

// The box shown when the link fails during a job.
Message linkFailureMessage(const std::string &what);

// Runs `job` between PrtMsgStart and PrtMsgEnd. Returns false, doing
// nothing, while the busy state is held. A LinkError from the job closes the
// box first, then shows linkFailureMessage.
bool runPrintJob(PrintMessage &box, Prompter &prompter, const std::function<void()> &job);

// The same with `beforeBox` sent first: the busy state is held from its
// start, and the box shows once it returns. A LinkError from either ends the
// job with the box closed and one linkFailureMessage.
bool runPrintJob(PrintMessage &box, Prompter &prompter, const std::function<void()> &beforeBox,
                 const std::function<void()> &job);

// The same for a job without the box: it holds the busy state while it runs.
bool runQuietJob(BusyState &busy, Prompter &prompter, const std::function<void()> &job);

// Runs a link operation outside a job (start-up, opening the link); a
// LinkError shows linkFailureMessage. Returns false after a failure.
bool reportLinkFailure(Prompter &prompter, const std::function<void()> &operation);

} // namespace zel
