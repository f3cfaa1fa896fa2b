// The bytes received from the printer and not yet taken by the host. The
// reader thread appends, the host's thread takes from the front; each change
// holds the queue's lock, and the length can be read without it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

namespace zel::usb {

class ReceiveQueue
{
public:
    void append(const std::uint8_t *data, std::size_t count);
    // The count oldest bytes, or nothing (and nothing removed) when fewer are queued.
    std::string takeExactly(std::size_t count);
    std::string takeAll();
    void clear();
    std::size_t size() const { return size_.load(); }

private:
    std::string takeFront(std::size_t count); // with the lock held

    mutable std::mutex lock_;
    std::deque<char> bytes_;
    std::atomic<std::size_t> size_{0};
};

} // namespace zel::usb
