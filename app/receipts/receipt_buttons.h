// Wires the receipt-station sample buttons of the main window's receipt tab
// to their documents, each inside the receipt frame.
#pragma once

#include <string_view>

namespace zel {

class DemoMain;

// Connects every sample button found on `main` by object name ("CmdRect",
// "CmdRectLogo", "CmdATM"); returns how many were found.
int attachReceiptButtons(DemoMain &main);

} // namespace zel
