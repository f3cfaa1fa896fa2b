// Wires the supermarket receipt buttons of the main window's receipt tab:
// "Two Part Receipt" and "Clean Receipt" in the receipt frame, "Standard"
// and "Senior" without the busy box.
#pragma once

namespace zel {

class DemoMain;

// Connects the buttons found on `main` by object name ("CmdDblRect",
// "CmdLong", "CmdSMNormalReceipt", "CmdSMDHDWReceipt"); returns how many
// were found.
int attachMarketButtons(DemoMain &main);

} // namespace zel
