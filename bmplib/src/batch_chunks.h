// How one read of a batch file is cut into the chunk handed to the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kvbmp {

inline constexpr std::string_view kPauseMarker = "Quelto<PaUsE-pAuSe-PaUsE>otleuQ";
static_assert(kPauseMarker.size() == 31);

struct Chunk
{
    std::size_t length = 0;   // bytes handed to the caller
    std::size_t pushBack = 0; // bytes read ahead, to be read again by the next call
    bool pause = false;       // the chunk is one pause marker
};

// Cuts `count` bytes just read. A chunk is either data without a complete
// marker or exactly one marker. `fullRead` tells that the read filled the
// request, so a marker's beginning at the end is pushed back to be seen whole.
Chunk cutChunk(const std::uint8_t *data, std::size_t count, bool fullRead);

} // namespace kvbmp
