/*
 * Takes the bytes owed on one transport through takeArrived, called every 20 ms by a background
 * QTimer or in a loop by finish. The idle timer bounds the drain: each call that takes bytes
 * rearms it, and its running out or a lost link ends the drain. startReply adds a reply phase:
 * bytes collect in reply_ until the reply length is in, and the callback then sets what remains.
 */
#include "transfer_drain.h"

#include "transport.h"

#include <QCoreApplication>
#include <algorithm>
#include <exception>

namespace zel {
namespace {

// The most bytes taken before events run again, and the pace of the
// background taking (the USB control stops reading while more than its
// InBufferSize of 32000 bytes wait).
constexpr std::uint64_t piece = 1 << 20;
constexpr int backgroundIntervalMs = 20;

} // namespace

TransferDrain::TransferDrain(const Clock &clock, EventPump &pump)
    : pump_(pump), idle_(clock), elsewhere_(clock)
{
    background_.setInterval(backgroundIntervalMs);
    QObject::connect(&background_, &QTimer::timeout, &background_, [this] { takeArrived(); });
}

void TransferDrain::start(Transport &transport, std::uint64_t bytes, std::int32_t idleMs)
{
    // A new drain replaces any earlier one, including its elsewhere timing.
    stop();
    if (bytes == 0)
        return;
    transport_ = &transport;
    owed_ = bytes;
    idleMs_ = idleMs;
    idle_.restart(idleMs);
    // QTimer needs a Qt application; without one only finish takes bytes.
    if (QCoreApplication::instance() != nullptr)
        background_.start();
}

void TransferDrain::startReply(Transport &transport, std::size_t length, std::int32_t withinMs,
                               std::int32_t idleMs, AfterReply after)
{
    stop();
    if (length == 0 || withinMs <= 0)
        return;
    start(transport, length, idleMs);
    after_ = std::move(after);
    // Rearmed after start, so the first byte gets withinMs; once bytes are taken the idle time is
    // idleMs again.
    idle_.restart(withinMs);
}

bool TransferDrain::owedOn(const Transport *transport) const
{
    return transport_ != nullptr && transport_ == transport;
}

void TransferDrain::finish(const std::function<bool()> &giveUp)
{
    // Each pass waits for events at most until the idle timer would run out.
    while (!giveUp() && takeArrived())
        pump_.waitForEvents(idle_.remaining());
}

void TransferDrain::stop()
{
    endOnLink();
    elsewhere_.setEnabled(false);
}

void TransferDrain::endOnLink()
{
    transport_ = nullptr;
    owed_ = 0;
    after_ = nullptr;
    reply_.clear();
    idle_.setEnabled(false);
    background_.stop();
}

bool TransferDrain::takeArrived()
{
    if (transport_ == nullptr)
        return false;
    try {
        std::uint64_t taken = 0;
        while (owed_ > 0 && taken < piece) {
            const std::int32_t waiting = transport_->InputDataLen();
            if (waiting <= 0)
                break;
            // ReadData takes an int16 count: with 40000 waiting and 50000 owed, 32767 is
            // requested.
            const auto wanted = std::min<std::uint64_t>({std::uint64_t(waiting), owed_, 32767});
            const Bytes got = transport_->ReadData(std::int16_t(wanted));
            if (got.empty())
                break;
            // Clamped so that extra bytes cannot wrap owed_ below zero.
            owed_ -= std::min<std::uint64_t>(got.size(), owed_);
            taken += got.size();
            if (after_) {
                reply_ += got;
                // replyTaken sets owed_ to what follows, so the same loop goes on taking it.
                if (owed_ == 0)
                    replyTaken();
            }
        }
        if (taken > 0) {
            // Each byte gives the printer the full idle time again.
            idle_.restart(idleMs_);
        }
        if (transport_->lostConnection())
            owed_ = 0;
    } catch (const std::exception &) {
        // A link that fails has nothing more to deliver; the next use of it
        // meets the failure itself.
        owed_ = 0;
    }
    // A timer that is no longer enabled means the wait for more has ended.
    if (owed_ == 0 || !idle_.Enabled()) {
        endOnLink();
        return false;
    }
    return true;
}

void TransferDrain::replyTaken()
{
    // after_ and reply_ are cleared before the call, so replyOwed reads false afterwards and the
    // callback gets the whole reply.
    const RestAfterReply rest = std::exchange(after_, nullptr)(std::exchange(reply_, Bytes()));
    owed_ = rest.bytes;
    if (rest.elsewhere)
        expectElsewhere(idleMs_);
}

void TransferDrain::expectElsewhere(std::int32_t withinMs)
{
    elsewhere_.restart(withinMs);
}

} // namespace zel
