// The per-user switch that turns the raising of OnComm off.
#pragma once

#include <cstdint>

namespace zel::usb {

// The "FireEvents" value under HKEY_CURRENT_USER\Software\Quelto\KvUsb, read
// as a 32-bit number of up to four bytes, least significant first: 0 turns
// the events off; any other number, a missing, empty, longer or unreadable
// value leaves them on (1).
std::int32_t readFireEvents();

} // namespace zel::usb
