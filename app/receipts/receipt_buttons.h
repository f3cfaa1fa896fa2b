// Wires the receipt-station sample buttons of the main window's receipt tab
// to their documents, each inside the receipt frame.
#pragma once

namespace zel {

class DemoMain;
class JobContext;

struct ReceiptJob;

// Connects every sample button found on `main` by object name ("CmdRect",
// "CmdRectLogo", "CmdATM"); returns how many were found.
int attachReceiptButtons(DemoMain &main);

// Runs the job in the receipt frame on the jobs' link, box and state.
bool runReceiptJob(JobContext &jobs, const ReceiptJob &job);

} // namespace zel
