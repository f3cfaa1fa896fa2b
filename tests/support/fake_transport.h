// A recording stand-in for a printer transport: every Transmit is kept as
// one element, answers are scripted per command, and the busy and modem
// lines are set by the test.
#pragma once

#include "link/transport.h"
#include "virtual_time.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zel::testing {

class FakeTransport final : public Transport
{
public:
    // How ReadData(n) takes from the waiting bytes.
    enum class ReadRule {
        AtMost,         // up to n bytes (serial port, TCP client)
        ExactOrNothing, // exactly n bytes, or "" while fewer wait (USB control)
    };

    // `clock` is needed only for answers with a delay.
    explicit FakeTransport(VirtualClock *clock = nullptr) : clock_(clock) {}

    // What the program did.
    std::vector<Bytes> writes;      // one element per Transmit
    std::vector<std::string> calls; // operation names in call order
    Bytes written() const;          // all writes joined
    int callCount(const std::string &operation) const;

    // The printer's side: bytes that arrive now.
    void receive(const Bytes &bytes);
    // When a write contains `command`, `reply` arrives `delay` later.
    void answer(const Bytes &command, const Bytes &reply, Milliseconds delay = Milliseconds{0});
    std::size_t waiting() const { return input_.size(); }

    // Lines and behaviour the test sets.
    bool busy = false;
    bool cts = true;
    ReadRule readRule = ReadRule::AtMost;
    // Runs inside InitComm; may throw CommError or TcpConnectFailed.
    std::function<void(const ConnectionSettings &)> onInitComm;
    // Whether a successful InitComm leaves the port open.
    bool opensOnInit = true;
    bool portOpen = false;
    // Transmit throws LinkError, as a closed connection does.
    bool failTransmit = false;
    // Called with each write before it is taken, so a test can look at the
    // program's state at that moment or set failTransmit from a given write on.
    std::function<void(const Bytes &)> beforeTransmit;
    // PurgeInComm throws LinkError, as a port that went away does.
    bool failPurge = false;
    // ReadData and InputDataLen throw LinkError, as a port that went away does.
    bool failRead = false;
    // Set: the printer closed the connection or the device hung up, for this
    // reason; InitComm clears it.
    std::optional<std::string> lost;

    void InitComm(const ConnectionSettings &settings) override;
    bool PortOpen() override;
    void CloseComm() override;
    void Transmit(const Bytes &data) override;
    Bytes ReadData(std::int16_t numBytes) override;
    std::int32_t InputDataLen() override;
    void PurgeInComm() override;
    void PurgeOutComm() override;
    bool CommIsBusy() override;
    bool CTSHolding() override;
    std::optional<std::string> lostConnection() override { return lost; }

private:
    struct Answer
    {
        Bytes command;
        Bytes reply;
        Milliseconds delay;
    };

    VirtualClock *clock_;
    Bytes input_;
    std::vector<Answer> answers_;
};

} // namespace zel::testing
