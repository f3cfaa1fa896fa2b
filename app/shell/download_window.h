// The "Downloading..." window as the downloads see it: shown with the path
// of the file being sent, unloaded when the download ends.
#pragma once

#include <string>

namespace zel {

class DownloadWindow
{
public:
    virtual ~DownloadWindow() = default;
    // Shows the window (modeless) naming `path`, painted before it returns.
    virtual void show(const std::string &path) = 0;
    virtual void unload() = 0;
};

} // namespace zel
