/*
 * Stands in for a printer transport in tests: each call is logged by name in `calls`, each
 * accepted write is kept in `writes`, and the bytes the program can read sit in one input buffer.
 * Tests fill that buffer directly through receive, or through answer rules that Transmit checks
 * against every write. A delayed reply lands in the buffer only when the VirtualClock reaches its
 * time.
 */
#include "fake_transport.h"

#include "link/link_error.h"

#include <algorithm>
#include <stdexcept>

namespace zel::testing {

Bytes FakeTransport::written() const
{
    Bytes all;
    for (const Bytes &write : writes)
        all += write;
    return all;
}

int FakeTransport::callCount(const std::string &operation) const
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), operation));
}

void FakeTransport::receive(const Bytes &bytes)
{
    input_ += bytes;
}

void FakeTransport::answer(const Bytes &command, const Bytes &reply, Milliseconds delay)
{
    // Transmit schedules delayed replies through clock_, so a delay without a clock is refused
    // here, when the rule is registered.
    if (delay.count() > 0 && clock_ == nullptr)
        throw std::logic_error("FakeTransport: a delayed answer needs the virtual clock");
    answers_.push_back({command, reply, delay});
}

void FakeTransport::InitComm(const ConnectionSettings &settings)
{
    calls.push_back("InitComm");
    lost.reset();
    if (onInitComm)
        onInitComm(settings);
    // onInitComm may throw, and then the port stays as it was; it opens only after the hook
    // returns.
    if (opensOnInit)
        portOpen = true;
}

bool FakeTransport::PortOpen()
{
    calls.push_back("PortOpen");
    return portOpen;
}

void FakeTransport::CloseComm()
{
    calls.push_back("CloseComm");
    portOpen = false;
}

void FakeTransport::Transmit(const Bytes &data)
{
    calls.push_back("Transmit");
    // The hook runs before the failTransmit check, so it can set failTransmit and make this very
    // write fail. A failed write appears in `calls` but not in `writes`.
    if (beforeTransmit)
        beforeTransmit(data);
    if (failTransmit)
        throw LinkError("the fake transport's connection is closed");
    writes.push_back(data);
    // Every rule whose command occurs anywhere in the write fires, in the order the rules were
    // added. For example, the command "A" matches the write "xAy".
    for (const Answer &rule : answers_) {
        if (data.find(rule.command) == Bytes::npos)
            continue;
        if (rule.delay.count() == 0)
            receive(rule.reply);
        else
            clock_->after(rule.delay, [this, reply = rule.reply] { receive(reply); });
    }
}

Bytes FakeTransport::ReadData(std::int16_t numBytes)
{
    calls.push_back("ReadData");
    if (failRead)
        throw LinkError("the port went away");
    // A negative request counts as 0 and yields an empty result.
    const std::size_t wanted = static_cast<std::size_t>(std::max<std::int16_t>(numBytes, 0));
    // With 3 bytes waiting and a request for 4, the result is empty and all 3 bytes stay for a
    // later read.
    if (readRule == ReadRule::ExactOrNothing && input_.size() < wanted)
        return {};
    const std::size_t taken = std::min(wanted, input_.size());
    Bytes data = input_.substr(0, taken);
    input_.erase(0, taken);
    return data;
}

std::int32_t FakeTransport::InputDataLen()
{
    calls.push_back("InputDataLen");
    // The call is logged before the failure check, so a failing read still counts in callCount.
    if (failRead)
        throw LinkError("the port went away");
    return static_cast<std::int32_t>(input_.size());
}

void FakeTransport::PurgeInComm()
{
    calls.push_back("PurgeInComm");
    if (failPurge)
        throw LinkError("the port went away");
    input_.clear();
}

void FakeTransport::PurgeOutComm()
{
    calls.push_back("PurgeOutComm");
}

bool FakeTransport::CommIsBusy()
{
    calls.push_back("CommIsBusy");
    return busy;
}

bool FakeTransport::CTSHolding()
{
    calls.push_back("CTSHolding");
    return cts;
}

} // namespace zel::testing
