// Internals of the printer graphics-line and logo files that tests reach directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kvbmp {

// Record prefixes and sizes of the printer command files.
inline constexpr std::size_t kLineBytesPerPlane = 72; // 576 dots
inline constexpr std::uint32_t kLineDots = 576;
inline constexpr std::size_t kLinePrefixBytes = 2;
inline constexpr std::size_t kLogoHeaderBytes = 5;
inline constexpr std::uint32_t kLogoLargestSide = 255 * 8;

// Walks command bytes as a file of graphics-line records (1D 82 / 1D 83) and
// logo records (1D 84 01|02 x y) and, inside each record's image data but its
// last byte, changes the first byte of every pair that a printer would take
// for a real-time command: 10 04 and 10 05 become 30 .., 1D 03, 1D 04 and
// 1D 05 become 3D ... Every decision is made on the bytes as they were, and
// nothing past the end of `bytes` is read, so masking records one at a time
// gives the same bytes as masking the whole file.
void MaskRealtimeCommands(std::span<std::uint8_t> bytes);

} // namespace kvbmp
