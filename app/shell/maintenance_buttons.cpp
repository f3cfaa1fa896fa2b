#include "maintenance_buttons.h"

#include "demo_main.h"
#include "job_frame.h"
#include "main_tabs.h"
#include "maintenance.h"

namespace zel {
namespace {

// A command that sends to the printer must not start inside another job's
// wait, where its bytes would land in the middle of that job.
void connectCommand(DemoMain &main, const char *objectName, void (*command)(DemoMain &))
{
    connectClick(main, objectName, &main, [&main, command] {
        if (!main.busy())
            reportLinkFailure(main.prompter(), [&main, command] { command(main); });
    });
}

} // namespace

void attachMaintenanceButtons(DemoMain &main)
{
    connectCommand(main, "cmdEraseFlash", [](DemoMain &window) { window.EraseFlash(); });
    connectCommand(main, "cmdErrorReboot",
                   [](DemoMain &window) { ClearErrorCondition(window.maintenanceServices()); });
    connectCommand(main, "cmdResetFirmware",
                   [](DemoMain &window) { ResetPrinter(window.maintenanceServices()); });
}

} // namespace zel
