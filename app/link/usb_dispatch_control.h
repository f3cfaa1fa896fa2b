// The program's Usb1: the USB port control created by its class id and called
// late-bound, by DISPID, as the link needs it. No OnComm handler is bound.
#pragma once

#include "usb_control.h"

#include <memory>

namespace zel::com {
struct IDispatch;
}

namespace zel {

class UsbDispatchControl final : public UsbControl
{
public:
    // Creates the control through the registry. When that fails (the control
    // is not registered, its library cannot be loaded), the result stands for
    // a port that never opens, so mode 4 ends in the USB failure box instead
    // of stopping the program; creationResult() and unavailable() tell why.
    static std::unique_ptr<UsbDispatchControl> createByClassId();
    ~UsbDispatchControl() override;
    UsbDispatchControl(const UsbDispatchControl &) = delete;
    UsbDispatchControl &operator=(const UsbDispatchControl &) = delete;

    std::int32_t creationResult() const { return creationResult_; }
    com::IDispatch *dispatch() const { return dispatch_; } // null without a control

    bool PortOpen() override;
    void setPortOpen(bool open) override;
    std::int16_t InBufferCount() override;
    void setInBufferCount(std::int16_t count) override;
    void setInBufferSize(std::int16_t size) override;
    void setInputLen(std::int16_t length) override;
    Bytes Input() override;
    void Output(const Bytes &data) override;
    void setRThreshold(std::int16_t threshold) override;
    std::int16_t OutBufferCount() override;
    void setOutBufferCount(std::int16_t count) override;
    std::optional<LinkUnavailable> unavailable() const override;

private:
    UsbDispatchControl(com::IDispatch *dispatch, std::int32_t creationResult, std::string creationDetail);

    std::int16_t getShort(std::int32_t id);
    void putShort(std::int32_t id, std::int16_t value);

    com::IDispatch *dispatch_;
    std::int32_t creationResult_;
    std::string creationDetail_;       // what the runtime said besides the code
    LinkUnavailable malformedClasses_; // the classes hive's line that made the registry unreadable
};

} // namespace zel
