// What the four retail buttons run in the UK edition on model K310 (the
// edition switch is never set in this build, so these stay dormant).
#pragma once

#include <functional>
#include <string_view>

namespace zel {

class JobContext;
class LogoDownloader;

// The UK body of the button with this object name ("CmdRect", "CmdRectLogo",
// "CmdDblRect", "CmdLong"); empty for other buttons.
std::function<void()> ukBodyOf(JobContext &jobs, LogoDownloader &logos, std::string_view objectName);

} // namespace zel
