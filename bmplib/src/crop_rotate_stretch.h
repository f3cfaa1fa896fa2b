// The picture scaler behind StretchBitmap, reachable by tests.
#pragma once

#include <cstdint>

namespace kvbmp {

// Fills `output` (newHeight rows of the stride of newWidth pixels, zero on
// entry) from `input` (inputHeight stored rows of the stride of inputWidth
// pixels). Output pixel (j, i) takes source pixel (j / ratio, i / ratio), the
// integer parts, with ratio = newWidth / inputWidth for both directions and
// rows in stored order. 1, 4 or 8 bits per pixel.
// KVBMP_NO_PIXEL_BUFFER when a pointer is missing, KVBMP_OUT_OF_RANGE when
// the new width or an input dimension is 0, else KVBMP_DONE.
std::int32_t ScaleBitmapBits(std::uint32_t inputWidth, std::uint32_t inputHeight, unsigned bitsPerPixel,
                             const std::uint8_t *input, std::uint32_t newWidth, std::uint32_t newHeight,
                             std::uint8_t *output);

} // namespace kvbmp
