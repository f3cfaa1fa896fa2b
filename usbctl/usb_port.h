// CUsbPort: the control's transport. It finds the printer's USB interface
// through a device backend, opens the write pipe and the read pipe of that
// interface, writes synchronously and reads with a wait that the stop event
// ends. Reads and writes are serialised across every port of every process by
// the named mutexes "KvUsbReadMutex" and "KvUsbWriteMutex". Every failure is
// shown at once in an information box and reported only as false.
#pragma once

#include "device_backend.h"
#include "named_mutex.h"
#include "usb_device_port.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>

namespace zel::usb {

struct UsbPortOptions
{
    std::filesystem::path lockFolder = defaultLockFolder();
    std::shared_ptr<Sleeper> sleeper = std::make_shared<RealSleeper>();
    std::chrono::milliseconds closeWait{10000}; // how long a close waits for its pipe's mutex
};

// Shared by every port of the process: 0 after a read that completed at
// once; the first failed read after that pauses, later ones do not.
std::atomic<std::int32_t> &readFailureCounter();

// The record the read pipe gets after every opening.
TimeoutRecord readPipeTimeouts();

class CUsbPort final : public UsbDevicePort
{
public:
    // unreadableSettings: why the settings the backend was made from were not
    // read; the device search's failure box says it.
    CUsbPort(std::shared_ptr<DeviceBackend> backend, UsbPortOptions options = {},
             std::string unreadableSettings = {});
    ~CUsbPort() override;

    bool OpenWritePipe() override;
    bool OpenReadPipe() override;
    bool CloseWritePipe() override;
    bool CloseReadPipe() override;
    bool Write(const std::uint8_t *data, std::size_t count) override;
    bool Read(std::uint8_t *buffer, std::size_t &count) override;
    void SetStopEvent() override { stop_.set(); }
    void ClearStopEvent() override { stop_.clear(); }
    void Pause(std::chrono::milliseconds duration) override { options_.sleeper->sleep(duration, stop_); }

    bool readPipeOpen();
    bool writePipeOpen();

private:
    struct Pipe
    {
        std::mutex lock; // guards handle; the pipe's named mutex guards its use
        std::shared_ptr<DevicePipe> handle;
    };

    OpenedPipe open_file(const std::string &pipeName);
    std::optional<std::string> GetUsbDeviceFileName(InterfaceClass interfaceClass);
    bool OpenUsbDevice(InterfaceClass interfaceClass, std::string &path);
    bool OpenOneDevice(const std::string &devicePath, std::string &path);
    bool openPipe(Pipe &pipe, const std::string &pipeName);
    bool closePipe(Pipe &pipe, NamedMutex &mutex, const std::string &captionStem, const char *text);
    static std::shared_ptr<DevicePipe> handleOf(Pipe &pipe);
    void ShowLastError(const std::string &caption, int error);
    void ShowInfoBox(const std::string &caption, const std::string &text);

    std::shared_ptr<DeviceBackend> backend_;
    UsbPortOptions options_;
    std::string unreadableSettings_;
    NamedMutex readMutex_;
    NamedMutex writeMutex_;
    StopEvent stop_;
    Pipe readPipe_;
    Pipe writePipe_;
};

} // namespace zel::usb
