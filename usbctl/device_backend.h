// Where the port finds the printer's USB interfaces and opens their pipes:
// the kernel's printer nodes, the USB library for the vendor interface, or a
// test's fake. Every failure comes back as the system's error code.
#pragma once

#include "stop_event.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zel::usb {

// The two interface classes the port searches, in this order.
enum class InterfaceClass { UsbPrint, SecondPrinter };

// The present interfaces of one class.
struct DeviceSearch
{
    int setError = 0;                // the set of devices could not be built
    std::vector<std::string> paths;  // device paths, in a stable order
    int enumerationError = 0;        // listing stopped after paths with this error
};

enum class ReadOutcome {
    AtOnce,    // data (or an empty read) were there without waiting
    Completed, // data came after waiting
    Gone,      // the device went away: its pipes are of no further use
    Failed,    // any other error
    Stopped,   // the stop event ended the wait
};

struct ReadResult
{
    ReadOutcome outcome = ReadOutcome::Failed;
    std::size_t count = 0;
    int error = 0;
};

struct WriteResult
{
    std::size_t written = 0;
    int error = 0; // 0 when all bytes were written
};

// The read pipe's time-outs as the port sends them after every opening: five
// 32-bit fields, least significant byte first.
using TimeoutRecord = std::array<std::uint8_t, 20>;

// One opened pipe of a device.
class DevicePipe
{
public:
    virtual ~DevicePipe() = default;
    // Reads up to count bytes, waiting for the device and stop together.
    virtual ReadResult read(std::uint8_t *buffer, std::size_t count, const StopEvent &stop) = 0;
    // Writes all count bytes before it returns, unless an error stops it.
    virtual WriteResult write(const std::uint8_t *data, std::size_t count) = 0;
    virtual void setTimeouts(const TimeoutRecord &record) = 0;
    // Releases the pipe; its error code, 0 on success. The pipe is unusable afterwards.
    virtual int close() = 0;
};

struct OpenedPipe
{
    std::shared_ptr<DevicePipe> pipe; // null when the open failed
    int error = 0;
};

class DeviceBackend
{
public:
    virtual ~DeviceBackend() = default;
    virtual DeviceSearch enumerate(InterfaceClass interfaceClass) = 0;
    // Opens the device at path and closes it again: 0, or why it cannot be opened.
    virtual int probe(const std::string &path) = 0;
    // pipeName is "PIPE00" (data from the printer) or "PIPE01" (data to it).
    virtual OpenedPipe openPipe(const std::string &path, const std::string &pipeName) = 0;
};

} // namespace zel::usb
