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
void fullCycleClicked(DemoMain &main)
{
    main.runQuietJob([&main] { readFlipPrint(main.link(), main.prompter(), flipCycleModel(main.defs())); });
}

void checkFrankClicked(DemoMain &main)
{
    main.runPrintJob([&main] {
        main.defs().sMicrLine.clear();
        micrEndorseL410({main.link(), main.defs(), main.prompter()});
    });
}

void readPrintEndorseClicked(DemoMain &main)
{
    main.runPrintJob([&main] { FullCycle({main.link(), main.defs(), main.prompter()}); });
}

using CycleButton = ButtonRow<void (*)(DemoMain &)>;

constexpr CycleButton cycleButtons[] = {
    {"CmdFullCycle", fullCycleClicked},
    {"cmdCheckFrank", checkFrankClicked},
    {"cmdReadPrintEndorse", readPrintEndorseClicked},
};

} // namespace

int attachCycleButtons(DemoMain &main)
{
    return connectButtons(main, &main, cycleButtons,
                          [&main](const CycleButton &button) { button.action(main); });
}

} // namespace zel::slips
