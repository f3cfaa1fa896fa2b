// The reader thread: fills the receive queue from the read pipe while the port
// is open, emulates the serial lines CTS, CD and DSR from the success of its
// reads, holds back while the host lets the queue grow past InBufferSize, and
// raises OnComm for line changes and received data.
#include "com/message_box.h"
#include "usb_comm.h"

namespace zel::usb {

namespace {

constexpr std::size_t readSize = 4096;
constexpr std::chrono::milliseconds throttlePause(1000);
constexpr std::chrono::milliseconds idlePause(10);
constexpr std::chrono::milliseconds failurePause(100);

} // namespace

// A host that is closing the port sees from the count that the reader waits
// for one of its handlers.
void UsbComm::fireFromReader()
{
    ++deliveringFromReader_;
    Fire_OnComm();
    --deliveringFromReader_;
}

void UsbComm::raiseEvent(std::int16_t event)
{
    commEvent_ = event;
    fireFromReader();
}

void UsbComm::raiseLinesUp()
{
    if (!ctsFlag_) {
        ctsFlag_ = 1;
        raiseEvent(comEvCTS);
    }
    if (!cdFlag_) {
        cdFlag_ = 1;
        raiseEvent(comEvCD);
    }
    dsrFlag_ = 1; // silently
}

void UsbComm::raiseLinesDown()
{
    com::debugTrace("f0");
    if (ctsFlag_) {
        com::debugTrace("f0a");
        ctsFlag_ = 0;
        commEvent_ = comEvCTS;
        com::debugTrace("f0b");
        if (fireEvents_) {
            com::debugTrace("f0c");
            fireFromReader();
            com::debugTrace("f0d");
        }
        com::debugTrace("f0e");
    }
    com::debugTrace("f1");
    if (cdFlag_) {
        com::debugTrace("f1a");
        cdFlag_ = 0;
        raiseEvent(comEvCD);
    }
    com::debugTrace("f2");
    if (dsrFlag_) {
        com::debugTrace("f2a");
        dsrFlag_ = 0;
        raiseEvent(comEvDSR);
    }
}

// Raises comEvReceive again for as long as each handler takes bytes and at
// least RThreshold bytes stay queued.
void UsbComm::raiseReceiveEvents()
{
    for (;;) {
        const std::size_t seen = queue_.size();
        const auto threshold = static_cast<std::size_t>(rThreshold_.load());
        if (seen >= threshold)
            raiseEvent(comEvReceive);
        const std::size_t now = queue_.size();
        if (now == seen || now < static_cast<std::size_t>(rThreshold_.load()))
            return;
    }
}

void UsbComm::ReadThreadFunction(Reader &reader)
{
    com::debugTrace("starting ReadThreadFunction");
    std::uint8_t *buffer = reader.buffer.data();
    while (!reader.m_KillTheReadThread) {
        com::debugTrace("top of RTF LOOP");
        if (queue_.size() > static_cast<std::size_t>(std::max<std::int16_t>(inBufferSize_.load(), 0))) {
            port_->Pause(throttlePause);
            continue;
        }
        com::debugTrace("just before Read");
        std::size_t count = readSize;
        const bool read = port_->Read(buffer, count);
        com::debugTrace("just after Read");
        if (read) {
            com::debugTrace("b");
            queue_.append(buffer, count);
            raiseLinesUp();
            if (count > 0 && rThreshold_ > 0)
                raiseReceiveEvents();
            else
                port_->Pause(idlePause);
        } else if (!reader.m_KillTheReadThread) {
            raiseLinesDown();
            com::debugTrace("g");
            if (!reader.m_KillTheReadThread) // closed while an event was delivered
                port_->OpenReadPipe();
            port_->Pause(failurePause);
            com::debugTrace("h");
        }
        com::debugTrace("bottom of RTF LOOP");
    }
    com::debugTrace("read thread is DEAD");
    const std::shared_ptr<com::Apartment> host = reader.host;
    reader.ended = true;
    if (host)
        host->post([] {}); // a closing host looks again
}

} // namespace zel::usb
