// Wires the receipt-station sample buttons of the main window's receipt tab
// to their documents, each inside the receipt frame.
#pragma once

namespace zel {

class DemoMain;

struct ReceiptJob;

// Connects every sample button found on `main` by object name ("CmdRect",
// "CmdRectLogo", "CmdATM"); returns how many were found.
int attachReceiptButtons(DemoMain &main);

// Runs the job in the receipt frame on the main window's link, box and state.
bool runReceiptJob(DemoMain &main, const ReceiptJob &job);

} // namespace zel
