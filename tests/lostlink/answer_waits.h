// The jobs that wait for an answer of the printer, run as their buttons run
// them, for the tests that lose the connection during the wait: which request
// the job waits on, what the printer answers before the connection goes, and
// the last bytes a healthy run sends.
#pragma once

#include "link/printer_link.h"
#include "receipts/self_running_demo.h"
#include "shell/diagnostics_report.h"
#include "shell/global_defs.h"
#include "slips/check_back_endorsement.h"
#include "slips/micr_read.h"
#include "slips/read_flip_print.h"

#include <functional>
#include <ostream>
#include <string>

namespace zel::testing {

// What a job needs from the test's rig.
struct JobRunner
{
    PrinterLink &link;
    GlobalDefs &defs;
    Prompter &prompter;
    // The job frames: with the busy box, and without it (the demo).
    std::function<void(const std::function<void()> &)> printJob;
    std::function<void(const std::function<void()> &)> quietJob;
    // Runs `action` once events run again (a click during the job).
    std::function<void(std::function<void()>)> soon;
};

struct AnswerWait
{
    const char *name;
    // Answers to other requests, in the rule notation.
    const char *otherAnswers;
    // The request waited on, and the printer's answer to it up to the loss:
    // the connection goes during the wait that follows the `nth` request.
    const char *request;
    int nth;
    const char *answerBeforeLoss;
    std::function<void(JobRunner &)> click;
    const char *lastWrite;
};

inline void PrintTo(const AnswerWait &wait, std::ostream *out)
{
    *out << wait.name;
}

class NoMicrDisplay final : public slips::MicrLineDisplay
{
public:
    void showMicrLine(const Bytes &) override {}
};

inline void readMicrClick(JobRunner &job)
{
    static NoMicrDisplay display;
    job.printJob([&] { slips::readMicr({job.link, job.defs, job.prompter, display}, false, true, 0); });
}

inline void flipCycleClick(JobRunner &job)
{
    job.printJob([&] { slips::readFlipPrint(job.link, job.prompter, job.defs); });
}

inline void readAndEndorseClick(JobRunner &job)
{
    job.printJob([&] { slips::FullCycle({job.link, job.defs, job.prompter}); });
}

inline void frankClick(JobRunner &job)
{
    job.printJob([&] {
        job.defs.sMicrLine.clear();
        slips::micrEndorseL410({job.link, job.defs, job.prompter});
    });
}

inline void diagnosticsClick(JobRunner &job)
{
    job.printJob([&] { printRemoteDiagnostics(job.link, job.defs); });
}

// Start, and Stop as soon as the demo runs: a healthy run prints one cycle.
inline void demoClick(JobRunner &job)
{
    SelfRunningDemo demo(job.link, job.defs);
    std::function<void()> stopOnceRunning = [&] {
        if (job.defs.lDemoRunning == 1)
            demo.Stop();
        else
            job.soon(stopOnceRunning);
    };
    job.soon(stopOnceRunning);
    job.quietJob([&] { demo.Start(); });
}

inline const std::vector<AnswerWait> &answerWaits()
{
    static const std::vector<AnswerWait> waits{
        {"DemoPaperStatus", "", "1B 76", 1, "silent", demoClick, "1B 76"},
        {"MicrReadStatus", "", "1B 77 01", 1, "silent", readMicrClick, "1B 64 07 1B 6D"},
        {"MicrReadLine", "", "1B 77 01", 1, "send 00 \"12\"", readMicrClick, "1B 64 07 1B 6D"},
        {"FlipCycleStatus", "", "1B 77 01", 1, "silent", flipCycleClick, "1B 40"},
        {"FlipCycleLine", "", "1B 77 01", 1, "send 00 \"12\"", flipCycleClick, "1B 40"},
        {"ReadAndEndorseStatus", "", "1B 77 01", 1, "silent", readAndEndorseClick, "1D 03 03"},
        {"ReadAndEndorseLine", "", "1B 77 01", 1, "send 00 \"12\"", readAndEndorseClick, "1D 03 03"},
        {"DiagnosticsFirstQuery", "", "1D 49 40 23", 1, "silent", diagnosticsClick, "1B 64 0A 19"},
        {"DiagnosticsLaterQuery", "on 1D 49 40 23 send 23 \"ZV000314159\"", "1D 49 40 27", 1, "silent",
         diagnosticsClick, "1B 64 0A 19"},
        {"FrankFirstStatus", "", "1B 76", 1, "silent", frankClick, "1D 03 03"},
        {"FrankStatusPolling", "", "1B 76", 2, "send 40 | silent", frankClick, "1D 03 03"},
    };
    return waits;
}

// The printer's rules up to the loss; `ending` ("close", "reset", "hang up")
// ends the link after the answer to the request, or nothing for the fakes,
// which lose the connection by themselves.
inline std::string rulesUpToLoss(const AnswerWait &wait, const std::string &ending = {})
{
    std::string rules = std::string(wait.otherAnswers) + "\non " + wait.request + " " + wait.answerBeforeLoss;
    if (!ending.empty())
        rules += " then " + ending;
    return rules;
}

} // namespace zel::testing
