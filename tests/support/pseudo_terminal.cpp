/*
 * Builds a pseudo-terminal pair and lets a test act as the printer on its controller side. The
 * controller is non-blocking. send loops until every byte is written, and receive polls until
 * enough bytes have come or a deadline passes, with receiveWaiting draining whatever is ready.
 */
#include "pseudo_terminal.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace zel::testing {

PseudoTerminal::PseudoTerminal()
{
    controller_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    // The device side can only be opened after grantpt and unlockpt succeed.
    if (controller_ < 0 || ::grantpt(controller_) != 0 || ::unlockpt(controller_) != 0)
        throw std::runtime_error("cannot make a pseudo-terminal");
    const char *name = ::ptsname(controller_);
    if (name == nullptr)
        throw std::runtime_error("pseudo-terminal without a name");
    devicePath_ = name;
    deviceHeld_ = ::open(name, O_RDWR | O_NOCTTY);
    ::fcntl(controller_, F_SETFL, ::fcntl(controller_, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::~PseudoTerminal()
{
    if (deviceHeld_ >= 0)
        ::close(deviceHeld_);
    if (controller_ >= 0)
        ::close(controller_);
}

void PseudoTerminal::send(const std::string &bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        // Partial writes, EAGAIN and EINTR all loop again, so send returns only after every byte
        // has gone.
        const ssize_t n = ::write(controller_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            throw std::runtime_error("cannot write to the pseudo-terminal");
        if (n > 0)
            done += static_cast<std::size_t>(n);
    }
}

std::string PseudoTerminal::receive(std::size_t count, std::chrono::milliseconds limit)
{
    std::string data;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (data.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd ready{controller_, POLLIN, 0};
        // A timeout or an interrupted poll loops again. The time left is recomputed each turn, so
        // receive returns by the deadline with whatever came.
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            continue;
        data += receiveWaiting();
    }
    return data;
}

std::string PseudoTerminal::receiveWaiting()
{
    std::string data;
    char buffer[4096];
    for (;;) {
        // Because the controller is non-blocking, read returns -1 as soon as nothing waits, which
        // ends the drain.
        const ssize_t n = ::read(controller_, buffer, sizeof buffer);
        if (n <= 0)
            return data;
        data.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace zel::testing
