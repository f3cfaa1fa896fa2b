// What the maintenance and logo download tests share: a prompter that notes
// whether the hourglass showed when each box came, and a download window
// that records when it was shown and unloaded.
#pragma once

#include "shell/download_window.h"
#include "support/link_fakes.h"

#include <string>
#include <vector>

namespace zel::testing {

// The purges and writes among a transport's calls, in order; the polls of
// counts and lines left out.
inline std::vector<std::string> purgesAndWrites(const std::vector<std::string> &calls)
{
    std::vector<std::string> kept;
    for (const std::string &call : calls)
        if (call == "PurgeInComm" || call == "PurgeOutComm" || call == "Transmit")
            kept.push_back(call);
    return kept;
}

class PointerAwarePrompter final : public Prompter
{
public:
    PointerAwarePrompter(ScriptedPrompter &script, const FakeBusyPointer &busy) : script_(script), busy_(busy)
    {}

    std::vector<bool> hourglassAtBox;

    MessageAnswer show(const Message &message) override
    {
        hourglassAtBox.push_back(busy_.depth > 0);
        return script_.show(message);
    }

private:
    ScriptedPrompter &script_;
    const FakeBusyPointer &busy_;
};

class RecordingDownloadWindow final : public DownloadWindow
{
public:
    // "show <path>" and "unload", in order.
    std::vector<std::string> events;
    bool shown = false;

    void show(const std::string &path) override
    {
        events.push_back("show " + path);
        shown = true;
    }
    void unload() override
    {
        events.push_back("unload");
        shown = false;
    }
};

} // namespace zel::testing
