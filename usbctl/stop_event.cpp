/*
 * Implements the event on an eventfd counter: set adds one, clear reads the whole count back to
 * zero, and the descriptor polls readable while the count is above zero.
 */
#include "stop_event.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

namespace zel::usb {

StopEvent::StopEvent() : descriptor_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (descriptor_ < 0)
        throw std::system_error(errno, std::system_category(), "eventfd");
}

StopEvent::~StopEvent()
{
    close(descriptor_);
}

void StopEvent::set()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(descriptor_, &one, sizeof one);
}

void StopEvent::clear()
{
    std::uint64_t count = 0;
    // The descriptor is non-blocking, so clearing an event that is not set returns at once instead
    // of waiting.
    [[maybe_unused]] const auto drained = read(descriptor_, &count, sizeof count);
}

bool StopEvent::isSet() const
{
    return waitFor(std::chrono::milliseconds(0));
}

bool StopEvent::waitFor(std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        pollfd watched{descriptor_, POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        const int ready = poll(&watched, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
        if (ready > 0)
            return true;
        // An interrupted poll is retried with the time left, recomputed from the fixed deadline.
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace zel::usb
