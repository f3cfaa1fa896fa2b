// The program-wide busy state: held while a job runs, so that a second job
// cannot start and mix its document with the first on the paper. A depth
// count, so a nested holder's release does not end the outer job's hold.
#pragma once

#include "link/busy_pointer.h"

#include <functional>
#include <vector>

namespace zel {

class BusyState final : public BusyPointer
{
public:
    // The link's hourglass (opening the link, waits of maintenance commands)
    // holds the same state.
    void showHourglass() override { hold(); }
    void showArrow() override { release(); }

    // Called with true when the state becomes held and with false when the
    // last holder releases it; the hourglass pointer and the busy box follow.
    using Listener = std::function<void(bool busy)>;

    void addListener(Listener listener) { listeners_.push_back(std::move(listener)); }

    void hold();
    void release(); // a release without a hold is ignored
    bool busy() const override { return depth_ > 0; }
    std::uint64_t spell() const override { return spells_; }
    int depth() const { return depth_; }

private:
    void tell(bool busy);

    int depth_ = 0;
    std::uint64_t spells_ = 0;
    std::vector<Listener> listeners_;
};

// Holds the busy state for one scope.
class BusyHold
{
public:
    explicit BusyHold(BusyState &state) : state_(state) { state_.hold(); }
    ~BusyHold() { state_.release(); }
    BusyHold(const BusyHold &) = delete;
    BusyHold &operator=(const BusyHold &) = delete;

private:
    BusyState &state_;
};

} // namespace zel
