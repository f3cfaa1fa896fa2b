#include "maintenance_buttons.h"

#include "demo_main.h"
#include "job_frame.h"
#include "main_tabs.h"
#include "maintenance.h"

namespace zel {
namespace {

using MaintenanceButton = ButtonRow<void (*)(DemoMain &)>;

constexpr MaintenanceButton maintenanceButtons[] = {
    {"cmdEraseFlash", [](DemoMain &main) { main.EraseFlash(); }},
    {"cmdErrorReboot", [](DemoMain &main) { ClearErrorCondition(main.maintenanceServices()); }},
    {"cmdResetFirmware", [](DemoMain &main) { ResetPrinter(main.maintenanceServices()); }},
};

} // namespace

void attachMaintenanceButtons(DemoMain &main)
{
    // A command that sends to the printer must not start inside another job's
    // wait, where its bytes would land in the middle of that job.
    connectButtons(main, &main, maintenanceButtons, [&main](const MaintenanceButton &button) {
        if (!main.busy())
            reportLinkFailure(main.prompter(), [&main, button] { button.action(main); });
    });
}

} // namespace zel
