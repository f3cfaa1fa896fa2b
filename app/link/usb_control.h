// The USB port control as the link uses it: the properties of its dispatch
// interface that the link reads and sets. The control itself is hosted by
// the program; this adapter interface is what the link is given.
#pragma once

#include "bytes.h"
#include "transport.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zel {

// Failures of the control are thrown as CommError.
class UsbControl
{
public:
    virtual ~UsbControl() = default;

    virtual bool PortOpen() = 0;
    virtual void setPortOpen(bool open) = 0;
    virtual std::int16_t InBufferCount() = 0;
    virtual void setInBufferCount(std::int16_t count) = 0;
    virtual void setInBufferSize(std::int16_t size) = 0;
    virtual void setInputLen(std::int16_t length) = 0;
    // Exactly InputLen bytes when that many are waiting, else "".
    virtual Bytes Input() = 0;
    virtual void Output(const Bytes &data) = 0;
    virtual void setRThreshold(std::int16_t threshold) = 0;
    virtual std::int16_t OutBufferCount() = 0;
    virtual void setOutBufferCount(std::int16_t count) = 0;
    // Why there is no control to open (it could not be created); nothing
    // when there is one.
    virtual std::optional<LinkUnavailable> unavailable() const { return std::nullopt; }
};

} // namespace zel
