// What the jobs of the main window's buttons work with: the shared state, the
// link, the operator's boxes, the clock, and the two frames a job runs in
// (inside the "Printing..." box, or quietly). The window holds one; the jobs
// take it rather than the window.
#pragma once

#include "shell/date_time_strings.h"
#include "shell/print_message.h"

#include <functional>

namespace zel {

class BusyState;
class PrinterLink;
class ProgramControl;
class Prompter;
struct GlobalDefs;

struct JobServices
{
    GlobalDefs &defs;
    PrinterLink &link;
    Prompter &prompter;
    ProgramControl &program;
    BusyState &busy; // the link's hourglass holds it too
    LocalTimeSource now;
};

class JobContext
{
public:
    explicit JobContext(JobServices services);

    GlobalDefs &defs() { return services_.defs; }
    PrinterLink &link() { return services_.link; }
    Prompter &prompter() { return services_.prompter; }
    ProgramControl &program() { return services_.program; }
    // Where the jobs take the current date and time from.
    const LocalTimeSource &timeSource() const { return services_.now; }

    // The busy box around a job, and the job frames of the buttons.
    void PrtMsgStart();
    void PrtMsgEnd();
    bool busy() const;
    bool runPrintJob(const std::function<void()> &job);
    bool runQuietJob(const std::function<void()> &job);
    // The busy box and busy state the job frames use.
    PrintMessage &printMessage() { return printMessage_; }

private:
    JobServices services_;
    PrintMessage printMessage_;
};

} // namespace zel
