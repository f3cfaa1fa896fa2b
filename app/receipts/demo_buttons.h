// Wires the speed test ("Long Receipt") and the self-running demo ("Start",
// "Stop") to the main window's receipt tab.
#pragma once

namespace zel {

class DemoMain;

// Connects "CmdSpeedTest", "CmdStart1" and "CmdStop1" found on `main` by
// object name; returns how many were found. "Start" is disabled while the
// demo runs; closing the window ends a running demo at once.
int attachSpeedTestAndDemo(DemoMain &main);

} // namespace zel
