// How the control reports an interface error: error information with its
// ProgID as the source and a string of its string table as the description,
// and the error's HRESULT.
#pragma once

#include "com/types.h"

namespace zel::usb {

constexpr unsigned idsPortAlreadyOpen = 101;
constexpr unsigned idsDeviceNotOpen = 102;
constexpr unsigned idsPortNotOpen = 103;

// 0x80040000 plus the error number that belongs to the string id.
com::HRESULT errorResultOf(unsigned stringId);

// Leaves error information for the calling thread and returns the error's
// HRESULT. A step that fails shows its box; the error is still returned.
com::HRESULT PassErrorInfo(unsigned stringId);

} // namespace zel::usb
