// A scan view without a window, for the tests of the scan sequence: keeps
// what the scan shows and, given a virtual clock, when it showed it. It also
// tells a test the port the scan's image server listens on, as the scan
// lists it: a server given port 0 takes a free one as it starts listening,
// so a virtual printer told that port pushes its image to this scan and no
// other program can have taken the port in between.
#pragma once

#include "imaging/scan_sequence.h"
#include "support/virtual_time.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zel::imaging::testing {

class RecordingScanView final : public ScanView
{
public:
    explicit RecordingScanView(const zel::testing::VirtualClock *clock = nullptr) : clock_(clock) {}

    void add(const std::string &line) override
    {
        status_.add(line);
        note(line);
        constexpr std::string_view listening = "Server started, listening on ";
        if (serverListens && line.starts_with(listening))
            serverListens(static_cast<std::uint16_t>(std::stoul(line.substr(listening.size()))));
    }
    void replaceLine(const std::string &old, const std::string &line) override
    {
        status_.replaceLine(old, line);
    }
    void clearStatus() override { status_.lines.clear(); }
    void showBlank() override { ++blanks; }
    void showMicrText(const std::string &text) override { micr = text; }
    void showScan(const ShownScan &scan) override { shown = scan; }
    void enableScan(bool enabled) override
    {
        scanEnabled = enabled;
        note(enabled ? "scan enabled" : "scan disabled");
    }
    void enableOtherSide(bool enabled) override { otherSideEnabled = enabled; }
    void enableMainScanButton() override
    {
        ++mainButtonEnabled;
        note("main button enabled");
    }

    // When `what` (a line or a button change) was shown last; -1 ms if never.
    Milliseconds when(const std::string &what) const
    {
        for (auto event = timeline.rbegin(); event != timeline.rend(); ++event)
            if (event->second == what)
                return event->first;
        return Milliseconds{-1};
    }

    const std::vector<std::string> &lines() const { return status_.lines; }

    int blanks = 0;
    std::string micr = "text of an earlier check";
    ShownScan shown{2, 2, "temp 2.bmp", 1104, 576};
    bool scanEnabled = true;
    bool otherSideEnabled = false;
    int mainButtonEnabled = 0;
    std::vector<std::pair<Milliseconds, std::string>> timeline;
    // Called with the image server's port when the scan lists that it listens.
    std::function<void(std::uint16_t port)> serverListens;

private:
    void note(const std::string &what)
    {
        timeline.emplace_back(clock_ ? clock_->elapsed() : Milliseconds{0}, what);
    }

    const zel::testing::VirtualClock *clock_;
    StatusLines status_;
};

} // namespace zel::imaging::testing
