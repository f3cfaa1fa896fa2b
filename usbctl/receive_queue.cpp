/*
 * Keeps the queued bytes in a deque under one mutex and copies its length into an atomic after
 * each change, so size() can be read without the lock.
 */
#include "receive_queue.h"

namespace zel::usb {

void ReceiveQueue::append(const std::uint8_t *data, std::size_t count)
{
    const std::lock_guard lock(lock_);
    bytes_.insert(bytes_.end(), data, data + count);
    size_ = bytes_.size();
}

std::string ReceiveQueue::takeFront(std::size_t count)
{
    // Callers keep count within the queue's length: takeAll passes exactly that, and takeExactly
    // checks it first.
    std::string taken(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count));
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(count));
    size_ = bytes_.size();
    return taken;
}

std::string ReceiveQueue::takeExactly(std::size_t count)
{
    const std::lock_guard lock(lock_);
    return bytes_.size() < count ? std::string() : takeFront(count);
}

std::string ReceiveQueue::takeAll()
{
    const std::lock_guard lock(lock_);
    return takeFront(bytes_.size());
}

void ReceiveQueue::clear()
{
    const std::lock_guard lock(lock_);
    bytes_.clear();
    size_ = 0;
}

} // namespace zel::usb
