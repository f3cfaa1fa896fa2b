#include "cycle_buttons.h"

#include "shell/demo_main.h"
#include "shell/global_defs.h"
#include "shell/main_tabs.h"
#include "slips/check_back_endorsement.h"
#include "slips/read_flip_print.h"

namespace zel::slips {
namespace {

// The cycle has no busy box, but it needs the link to itself from the first
// purge to the last, so it holds the busy state like every other job.
void fullCycleClicked(JobContext &jobs)
{
    jobs.runQuietJob([&jobs] { readFlipPrint(jobs.link(), jobs.prompter(), jobs.defs()); });
}

void checkFrankClicked(JobContext &jobs)
{
    jobs.runPrintJob([&jobs] {
        jobs.defs().sMicrLine.clear();
        micrEndorseL410({jobs.link(), jobs.defs(), jobs.prompter()});
    });
}

void readPrintEndorseClicked(JobContext &jobs)
{
    jobs.runPrintJob([&jobs] { FullCycle({jobs.link(), jobs.defs(), jobs.prompter()}); });
}

using CycleButton = ButtonRow<void (*)(JobContext &)>;

constexpr CycleButton cycleButtons[] = {
    {"CmdFullCycle", fullCycleClicked},
    {"cmdCheckFrank", checkFrankClicked},
    {"cmdReadPrintEndorse", readPrintEndorseClicked},
};

} // namespace

int attachCycleButtons(DemoMain &main)
{
    JobContext &jobs = main.jobs();
    return connectButtons(main, &main, cycleButtons,
                          [&jobs](const CycleButton &button) { button.action(jobs); });
}

} // namespace zel::slips
