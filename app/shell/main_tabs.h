// The pages of the main window's tab control SSTab1 and the controls on them.
#pragma once

class QTabWidget;

namespace zel {

// Fills SSTab1 with its seven pages. Start-up and shut-down use these
// controls, found by object name: cmdExit and CmdComm on tab 0, Label2 and
// cmdScanDisplayImage on tab 5.
void buildTabPages(QTabWidget *SSTab1);

} // namespace zel
