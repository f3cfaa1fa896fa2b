// The reader thread: fills the receive queue from the read pipe while the port
// is open, emulates the serial lines CTS, CD and DSR from the success of its
// reads, holds back while the host lets the queue grow past InBufferSize, and
// raises OnComm for line changes and received data.
#include "com/apartment.h"
#include "com/message_box.h"
#include "type_library.h"
#include "usb_comm.h"

namespace zel::usb {

namespace {

constexpr std::chrono::milliseconds throttlePause(1000);
constexpr std::chrono::milliseconds idlePause(10);
constexpr std::chrono::milliseconds failurePause(100);

} // namespace

// Sets CommEvent and raises OnComm; a reader stopped meanwhile calls no
// further sink. False when the reader has been stopped.
bool UsbComm::raiseEvent(Reader &reader, std::int16_t event)
{
    commEvent_ = event;
    if (fireEvents_)
        commEvents_.raise(DISPID_OnComm, [&reader] { return !reader.m_KillTheReadThread; });
    return !reader.m_KillTheReadThread;
}

// Sets a line's flag and raises its event; false when the reader has been
// stopped, so that a closed reader changes no further line.
bool UsbComm::changeLine(Reader &reader, std::atomic<std::int32_t> &flag, std::int32_t value,
                         std::int16_t event)
{
    flag = value;
    return raiseEvent(reader, event);
}

void UsbComm::raiseLinesUp(Reader &reader)
{
    if (!ctsFlag_ && !changeLine(reader, ctsFlag_, 1, comEvCTS))
        return;
    if (!cdFlag_ && !changeLine(reader, cdFlag_, 1, comEvCD))
        return;
    dsrFlag_ = 1; // silently
}

void UsbComm::raiseLinesDown(Reader &reader)
{
    com::debugTrace("f0");
    if (ctsFlag_ && !changeLine(reader, ctsFlag_, 0, comEvCTS))
        return;
    com::debugTrace("f1");
    if (cdFlag_ && !changeLine(reader, cdFlag_, 0, comEvCD))
        return;
    com::debugTrace("f2");
    if (dsrFlag_)
        changeLine(reader, dsrFlag_, 0, comEvDSR);
}

// Raises comEvReceive again for as long as each handler takes bytes and at
// least RThreshold bytes stay queued.
void UsbComm::raiseReceiveEvents(Reader &reader)
{
    for (;;) {
        const std::size_t seen = queue_.size();
        const auto threshold = static_cast<std::size_t>(rThreshold_.load());
        if (seen >= threshold && !raiseEvent(reader, comEvReceive))
            return;
        const std::size_t now = queue_.size();
        if (now == seen || now < static_cast<std::size_t>(rThreshold_.load()))
            return;
    }
}

// A stopped reader leaves without pausing: an open made inside its last
// OnComm call may have cleared the stop event that would end the pause.
void UsbComm::pause(Reader &reader, std::chrono::milliseconds duration)
{
    if (!reader.m_KillTheReadThread)
        port_->Pause(duration);
}

// A reader started while a stopped one still delivered an OnComm call waits
// until that one has ended, or until it is stopped itself. Then no stopped
// reader is left to need the stop event, and the reader clears it: a close
// made while the open that started it searched the device set it again.
void UsbComm::waitForPredecessors(Reader &reader)
{
    std::unique_lock lock(readersLock_);
    readerEnded_.wait(lock, [&reader] {
        return reader.m_KillTheReadThread ||
               std::all_of(reader.waitsFor.begin(), reader.waitsFor.end(),
                           [](const std::shared_ptr<Reader> &before) { return before->ended; });
    });
    reader.waitsFor.clear();
    if (!reader.m_KillTheReadThread)
        port_->ClearStopEvent();
}

void UsbComm::ReadThreadFunction(Reader &reader)
{
    com::debugTrace("starting ReadThreadFunction");
    waitForPredecessors(reader);
    std::uint8_t *buffer = reader.buffer.data();
    while (!reader.m_KillTheReadThread) {
        com::debugTrace("top of RTF LOOP");
        if (queue_.size() > static_cast<std::size_t>(std::max<std::int16_t>(inBufferSize_.load(), 0))) {
            pause(reader, throttlePause);
            continue;
        }
        com::debugTrace("just before Read");
        std::size_t count = readSize;
        const bool read = port_->Read(buffer, count);
        com::debugTrace("just after Read");
        if (read) {
            com::debugTrace("b");
            queue_.append(buffer, count);
            raiseLinesUp(reader);
            if (count > 0 && rThreshold_ > 0)
                raiseReceiveEvents(reader);
            else
                pause(reader, idlePause);
        } else if (!reader.m_KillTheReadThread) {
            raiseLinesDown(reader);
            com::debugTrace("g");
            if (!reader.m_KillTheReadThread) // closed while an event was delivered
                port_->OpenReadPipe();
            pause(reader, failurePause);
            com::debugTrace("h");
        }
        com::debugTrace("bottom of RTF LOOP");
    }
    com::debugTrace("read thread is DEAD");
}

} // namespace zel::usb
