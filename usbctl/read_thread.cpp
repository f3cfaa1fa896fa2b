// The reader thread: fills the receive queue from the read pipe while the port
// is open.
#include "com/message_box.h"
#include "usb_comm.h"

#include <chrono>
#include <vector>

namespace zel::usb {

namespace {

constexpr std::size_t readSize = 4096;

} // namespace

void UsbComm::ReadThreadFunction()
{
    com::debugTrace("starting ReadThreadFunction");
    std::vector<std::uint8_t> buffer(readSize + 1);
    while (!m_KillTheReadThread) {
        std::size_t count = readSize;
        if (port_->Read(buffer.data(), count)) {
            queue_.append(buffer.data(), count);
            if (count == 0 || rThreshold_ <= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } else if (!m_KillTheReadThread) {
            port_->OpenReadPipe();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    com::debugTrace("read thread is DEAD");
}

} // namespace zel::usb
