/*
 * Splits one read at the pause marker: a marker at the start becomes its own pause chunk, bytes
 * before a later marker come first, and the rest is pushed back.
 */
#include "batch_chunks.h"

#include <algorithm>
#include <cstring>

namespace kvbmp {

Chunk cutChunk(const std::uint8_t *data, std::size_t count, bool fullRead)
{
    const auto *marker = reinterpret_cast<const std::uint8_t *>(kPauseMarker.data());
    const std::uint8_t *end = data + count;
    const std::uint8_t *found = std::search(data, end, marker, marker + kPauseMarker.size());
    if (found == data)
        return {kPauseMarker.size(), count - kPauseMarker.size(), true};
    if (found != end)
        return {static_cast<std::size_t>(found - data), static_cast<std::size_t>(end - found), false};
    if (fullRead) {
        // Longest tail first, at most 30 bytes, since a whole marker was already searched for;
        // e.g. 100 bytes ending in the marker's first 5 give length 95, pushBack 5.
        for (std::size_t prefix = std::min(count, kPauseMarker.size() - 1); prefix > 0; --prefix) {
            if (std::memcmp(end - prefix, marker, prefix) == 0)
                return {count - prefix, prefix, false};
        }
    }
    return {count, 0, false};
}

} // namespace kvbmp
