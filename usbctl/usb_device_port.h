// What the control needs from the printer's USB device: its write pipe, its
// read pipe whose waiting read a stop event ends, and the stop event itself.
// Every failure is shown to the operator by the port and reported here only
// as false.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace zel::usb {

class UsbDevicePort
{
public:
    virtual ~UsbDevicePort() = default;

    virtual bool OpenWritePipe() = 0;  // true when the write pipe is open afterwards
    virtual bool OpenReadPipe() = 0;   // likewise for the read pipe
    virtual bool CloseWritePipe() = 0; // true when closed afterwards
    virtual bool CloseReadPipe() = 0;
    // Writes all count bytes in one synchronous write; true when all went out.
    virtual bool Write(const std::uint8_t *data, std::size_t count) = 0;
    // Waits until data come, the read fails or the stop event is set; count is
    // the room on the way in and the bytes read on the way out.
    virtual bool Read(std::uint8_t *buffer, std::size_t &count) = 0;
    virtual void SetStopEvent() = 0;
    virtual void ClearStopEvent() = 0;
    // The reader's pauses; a pause ends early when the stop event is set.
    virtual void Pause(std::chrono::milliseconds duration) = 0;
};

// The port each new control gets.
std::shared_ptr<UsbDevicePort> makeUsbDevicePort();

} // namespace zel::usb
