// The printer's answers to a scan, as the tests script them.
#pragma once

#include "link/bytes.h"

#include <cstdint>

namespace zel::imaging::testing {

// The status reply of comm mode 4: the status in byte 3, the image length in
// bytes 10 to 13, least significant first.
inline Bytes usbStatusReply(std::uint32_t length, std::uint8_t status = 0x00)
{
    Bytes reply = hex("00 00 00") + byte(status) + hex("00 00 00 00 00 00");
    for (int shift = 0; shift < 32; shift += 8)
        reply += byte(std::uint8_t(length >> shift));
    return reply;
}

// A good status reply of comm mode 4, then the image.
inline Bytes usbReplyAndImage(const Bytes &image)
{
    return usbStatusReply(std::uint32_t(image.size())) + image;
}

} // namespace zel::imaging::testing
