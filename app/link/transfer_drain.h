// What a stopped transfer may still send. A check scan stopped before its
// status reply leaves that reply to come, and after a good reply its image:
// over USB on the same link as every later answer, in the other modes on an
// image connection of its own. The printer sends them whether or not the scan
// still takes them. The drain takes what comes on the link off it, in pieces
// with events between, until all of it is in or it can no longer come; the
// link finishes it before any read and before any command it sends, so no
// later answer begins with bytes of the stopped scan, and no answer to a
// later command is taken for the stopped scan's reply.
#pragma once

#include "bytes.h"
#include "clock.h"
#include "event_pump.h"
#include "one_shot_timer.h"

#include <QTimer>
#include <cstdint>
#include <functional>
#include <utility>

namespace zel {

class Transport;

// What follows a stopped command's reply: bytes on the link, or a transfer on
// a channel of its own (the image connection), which the link only times.
struct RestAfterReply
{
    std::uint64_t bytes = 0;
    bool elsewhere = false;
};
using AfterReply = std::function<RestAfterReply(const Bytes &reply)>;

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
    // A reply of `length` bytes to a stopped command may arrive on `transport`
    // within withinMs; once it is in, `after` tells what follows it, which
    // idleMs without a byte gives up. Once a byte of the reply has come, the
    // rest of it gets idleMs too.
    void startReply(Transport &transport, std::size_t length, std::int32_t withinMs, std::int32_t idleMs,
                    AfterReply after);
    // A transfer on a channel of its own may still come within withinMs.
    void expectElsewhere(std::int32_t withinMs);
    // Bytes are still owed on `transport`.
    bool owedOn(const Transport *transport) const;
    // The reply is not in yet.
    bool replyOwed() const { return transport_ != nullptr && after_ != nullptr; }
    // A transfer on a channel of its own may still come, for this long.
    bool owedElsewhere() const { return elsewhere_.Enabled(); }
    Milliseconds elsewhereRemaining() const { return elsewhere_.remaining(); }
    // That transfer came, or its taker gave up on it.
    void forgetElsewhere() { elsewhere_.setEnabled(false); }
    // Waits, letting events run, until the bytes owed on the link are in,
    // they can no longer come, or `giveUp` holds.
    void finish(const std::function<bool()> &giveUp = [] { return false; });
    // Forgets all that is owed (the link is closed).
    void stop();

private:
    // Takes what has arrived of the rest, at most a piece; true while more
    // is owed on the link.
    bool takeArrived();
    // The stopped command's reply is in: what follows it.
    void replyTaken();
    // Nothing more is owed on the link.
    void endOnLink();

    EventPump &pump_;
    Transport *transport_ = nullptr;
    std::uint64_t owed_ = 0;
    std::int32_t idleMs_ = 0;
    OneShotTimer idle_;
    OneShotTimer elsewhere_;
    AfterReply after_;
    Bytes reply_;
    QTimer background_;
};

} // namespace zel
