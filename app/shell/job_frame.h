// How a print button runs its job: not at all while another job holds the
// busy state, inside the "Printing..." box, and with any failure ending the
// job with one box instead of ending the program.
#pragma once

#include "link/link_error.h"

#include <functional>
#include <string>

namespace zel {

class BusyState;
class PrintMessage;
class Prompter;
struct Message;

// The boxes shown when the link fails during a job: a LinkError or a
// CommError of a USB control call, the connection lost (ConnectionLost), the
// printer silent (PrinterSilent).
Message linkFailureMessage(const std::string &what);
// Its last line says what comes next: the link's own attempt, or Comm Setup.
Message connectionLostMessage(const std::string &what, AfterLoss next);
Message printerSilentMessage(const std::string &what);

// The box shown when a job ends on any other exception (whatever is thrown).
Message jobFailureMessage(const std::string &what);

// Runs `job` between PrtMsgStart and PrtMsgEnd. Returns false, doing
// nothing, while the busy state is held. An exception from the job closes
// the box and releases the busy state first, then shows one box:
// the link's box of its kind for the link's errors, jobFailureMessage for
// the rest; none for a lost connection that a handler running inside the
// job told already.
bool runPrintJob(PrintMessage &box, Prompter &prompter, const std::function<void()> &job);

// The same with `beforeBox` sent first: the busy state is held from its
// start, and the box shows once it returns. An exception from either ends
// the job with the box closed and one box.
bool runPrintJob(PrintMessage &box, Prompter &prompter, const std::function<void()> &beforeBox,
                 const std::function<void()> &job);

// The same for a job without the box: it holds the busy state while it runs.
bool runQuietJob(BusyState &busy, Prompter &prompter, const std::function<void()> &job);

// Start-up's link calls, run as a quiet job (so a lost connection is followed
// by the attempt that follows a job) while nothing else can run. Returns
// false after a failure.
bool runStartUpJob(BusyState &busy, Prompter &prompter, const std::function<void()> &job);

// Runs a link operation outside a job (start-up, opening the link); an
// exception shows its one box as a job's does. Returns false after a failure.
bool reportLinkFailure(Prompter &prompter, const std::function<void()> &operation);

} // namespace zel
