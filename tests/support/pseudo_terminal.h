// A pseudo-terminal pair for serial tests: the program opens the device side
// (devicePath) as its serial port, the test plays the printer on the other.
#pragma once

#include <chrono>
#include <string>

namespace zel::testing {

class PseudoTerminal
{
public:
    PseudoTerminal(); // throws std::runtime_error when no pair can be made
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    const std::string &devicePath() const { return devicePath_; }
    // The printer sends `bytes` to the program.
    void send(const std::string &bytes);
    // What the program sent, read until `count` bytes came or `limit` passed.
    std::string receive(std::size_t count, std::chrono::milliseconds limit);
    // What the program sent and is waiting now, without waiting.
    std::string receiveWaiting();
    int controllerDescriptor() const { return controller_; }

private:
    int controller_ = -1;
    int deviceHeld_ = -1; // keeps the pair alive while the program's port is closed
    std::string devicePath_;
};

} // namespace zel::testing
