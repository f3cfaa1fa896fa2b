// The rest of a stopped transfer. A check image over USB comes on the same
// link as every later answer, and the printer sends all of its announced
// length whether or not the scan still takes it. The drain takes that rest
// off the link as it arrives, in pieces with events between, until all of it
// is in or nothing has come for the transfer's idle time; the link finishes
// it before any read, so no later answer begins with bytes of the old image.
#pragma once

#include "clock.h"
#include "event_pump.h"
#include "one_shot_timer.h"

#include <QTimer>
#include <cstdint>
#include <functional>

namespace zel {

class Transport;

class TransferDrain
{
public:
    TransferDrain(const Clock &clock, EventPump &pump);
    TransferDrain(const TransferDrain &) = delete;
    TransferDrain &operator=(const TransferDrain &) = delete;

    // `bytes` more of a transfer nobody takes will arrive on `transport`;
    // nothing coming for idleMs ends the wait for them. Taken in the
    // background while the program waits for nothing.
    void start(Transport &transport, std::uint64_t bytes, std::int32_t idleMs);
    // Bytes are still owed on `transport`.
    bool owedOn(const Transport *transport) const;
    // Waits, letting events run, until the rest is in, the idle time has
    // passed without a byte, or `giveUp` holds.
    void finish(const std::function<bool()> &giveUp = [] { return false; });
    // Forgets the rest (the link is closed).
    void stop();

private:
    // Takes what has arrived of the rest, at most a piece; true while more
    // is owed.
    bool takeArrived();

    EventPump &pump_;
    Transport *transport_ = nullptr;
    std::uint64_t owed_ = 0;
    OneShotTimer idle_;
    QTimer background_;
};

} // namespace zel
