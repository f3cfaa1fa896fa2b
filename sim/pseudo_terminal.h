// A pseudo-terminal in raw mode: the printer keeps the master side, a client
// opens the slave path as it would open a serial port.
#pragma once

#include <string>

namespace zel::sim {

class PseudoTerminal
{
public:
    // Throws std::system_error when the system has no pseudo-terminals left.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    int masterDescriptor() const { return master_; }
    const std::string &slavePath() const { return slavePath_; }

private:
    int master_ = -1;
    // Held open so that the master reads no hang-up while no client has the
    // slave open, and so that the raw settings stay in force between clients.
    int slaveKeeper_ = -1;
    std::string slavePath_;
};

} // namespace zel::sim
