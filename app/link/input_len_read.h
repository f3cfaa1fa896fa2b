// Reading from a control with serial-port properties: set InputLen to the
// count, take Input, and leave InputLen at 1 as the link always does.
#pragma once

#include "bytes.h"

#include <cstdint>

namespace zel {

template <typename Control> Bytes readWithInputLen(Control &control, std::int16_t numBytes)
{
    control.setInputLen(numBytes);
    Bytes data = control.Input();
    control.setInputLen(1);
    return data;
}

} // namespace zel
