#include "usb_device_port.h"

namespace zel::usb {

namespace {

// Stands for a printer that is not there: no pipe ever opens.
class AbsentDevicePort final : public UsbDevicePort
{
public:
    bool OpenWritePipe() override { return false; }
    bool OpenReadPipe() override { return false; }
    bool CloseWritePipe() override { return true; }
    bool CloseReadPipe() override { return true; }
    bool Write(const std::uint8_t *, std::size_t) override { return false; }
    bool Read(std::uint8_t *, std::size_t &count) override
    {
        count = 0;
        return false;
    }
    void SetStopEvent() override {}
    void ClearStopEvent() override {}
};

} // namespace

std::shared_ptr<UsbDevicePort> makeUsbDevicePort()
{
    return std::make_shared<AbsentDevicePort>();
}

} // namespace zel::usb
