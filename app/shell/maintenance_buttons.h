// Wires the maintenance buttons of the main window: "Erase Flash" and
// "Clear Error Condition" on the setup tab, "Reset  Printer" on the
// two-colour tab.
#pragma once

namespace zel {

class DemoMain;

// Connects cmdEraseFlash, cmdErrorReboot and cmdResetFirmware. Each does
// nothing while a job holds the busy state, and a link failure ends it with
// one box.
void attachMaintenanceButtons(DemoMain &main);

} // namespace zel
