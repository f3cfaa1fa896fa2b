#include "maintenance_buttons.h"

#include "demo_main.h"
#include "job_frame.h"
#include "main_tabs.h"
#include "maintenance.h"

namespace zel {
namespace {

using MaintenanceButton = ButtonRow<void (*)(PrinterMaintenance &)>;

constexpr MaintenanceButton maintenanceButtons[] = {
    {"cmdEraseFlash", [](PrinterMaintenance &maintenance) { maintenance.EraseFlash(); }},
    {"cmdErrorReboot", [](PrinterMaintenance &maintenance) { maintenance.ClearErrorCondition(); }},
    {"cmdResetFirmware", [](PrinterMaintenance &maintenance) { maintenance.ResetPrinter(); }},
};

} // namespace

void attachMaintenanceButtons(DemoMain &main)
{
    // A command that sends to the printer must not start inside another job's
    // wait, where its bytes would land in the middle of that job.
    JobContext &jobs = main.jobs();
    PrinterMaintenance &maintenance = main.maintenance();
    connectButtons(main, &main, maintenanceButtons, [&jobs, &maintenance](const MaintenanceButton &button) {
        if (!jobs.busy())
            reportLinkFailure(jobs.prompter(), [&maintenance, button] { button.action(maintenance); });
    });
}

} // namespace zel
