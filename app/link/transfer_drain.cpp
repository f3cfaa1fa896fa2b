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

TransferDrain::TransferDrain(const Clock &clock, EventPump &pump) : pump_(pump), idle_(clock)
{
    background_.setInterval(backgroundIntervalMs);
    QObject::connect(&background_, &QTimer::timeout, &background_, [this] { takeArrived(); });
}

void TransferDrain::start(Transport &transport, std::uint64_t bytes, std::int32_t idleMs)
{
    stop();
    if (bytes == 0)
        return;
    transport_ = &transport;
    owed_ = bytes;
    idle_.setInterval(idleMs);
    idle_.setEnabled(true);
    if (QCoreApplication::instance() != nullptr)
        background_.start();
}

bool TransferDrain::owedOn(const Transport *transport) const
{
    return transport_ != nullptr && transport_ == transport;
}

void TransferDrain::finish(const std::function<bool()> &giveUp)
{
    while (!giveUp() && takeArrived())
        pump_.waitForEvents(idle_.remaining());
}

void TransferDrain::stop()
{
    transport_ = nullptr;
    owed_ = 0;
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
            const auto wanted = std::min<std::uint64_t>({std::uint64_t(waiting), owed_, 32767});
            const std::size_t got = transport_->ReadData(std::int16_t(wanted)).size();
            if (got == 0)
                break;
            owed_ -= std::min<std::uint64_t>(got, owed_);
            taken += got;
        }
        if (taken > 0) {
            // Each byte gives the printer the full idle time again.
            idle_.setEnabled(false);
            idle_.setEnabled(true);
        }
        if (transport_->lostConnection())
            owed_ = 0;
    } catch (const std::exception &) {
        // A link that fails has nothing more to deliver; the next use of it
        // meets the failure itself.
        owed_ = 0;
    }
    if (owed_ == 0 || !idle_.Enabled()) {
        stop();
        return false;
    }
    return true;
}

} // namespace zel
