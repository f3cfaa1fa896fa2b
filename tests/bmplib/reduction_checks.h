// What every output of Convert24to8Bits must satisfy, for the fuzz targets:
// it re-parses as an 8-bit bitmap of the input's size, with n the smaller of
// 250 and the number of sampled colours the palette holds n distinct sampled
// colours and then zeros, and every pixel's index is below n and names the
// nearest of those colours (the lowest index among equals).
#pragma once

#include "KvBmp.h"
#include "bitmap_view.h"
#include "fuzz_memory_file.h"
#include "nearest_colour.h"

#include <cmath>
#include <cstdint>
#include <set>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace reduction_checks {

using Bytes = std::vector<std::uint8_t>;

using zel::test::check;
using zel::test::MemoryFile;

inline std::uint32_t keyOf(kvbmp::Colour colour)
{
    return std::uint32_t{colour.blue} | std::uint32_t{colour.green} << 8 | std::uint32_t{colour.red} << 16;
}

inline void checkOutput(Bytes input, Bytes output)
{
    kvbmp::BitmapView picture;
    check(kvbmp::BitmapView::parse(input, kvbmp::BitmapKind::TrueColour, picture) == KVBMP_DONE);
    const auto step = static_cast<std::uint32_t>(
        std::sqrt(static_cast<double>(picture.height()) * static_cast<double>(picture.width()) / 10000.0));
    std::set<std::uint32_t> sampled;
    for (std::uint64_t y = 0; y < picture.height(); y += step == 0 ? 1 : step)
        for (std::uint64_t x = 0; x < picture.width(); x += step == 0 ? 1 : step)
            sampled.insert(
                keyOf(picture.colourAt(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y))));
    const std::size_t n = std::min<std::size_t>(250, sampled.size());

    kvbmp::BitmapView reduced;
    check(kvbmp::BitmapView::parse(output, kvbmp::BitmapKind::Palette, reduced) == KVBMP_DONE);
    check(reduced.bitsPerPixel() == 8 && reduced.width() == picture.width() &&
          reduced.height() == picture.height() && reduced.pixelOffset() == 1078);
    check(kvbmp::readLittleEndian32(output.data() + 2) == output.size());
    check(output.size() == 1078 + reduced.stride() * reduced.height());
    std::vector<kvbmp::ColourCount> palette;
    std::set<std::uint32_t> distinct;
    for (unsigned index = 0; index < 256; ++index) {
        const kvbmp::PaletteEntry entry = reduced.paletteEntry(index);
        check(entry.mark == 0);
        if (index < n) {
            check(sampled.count(keyOf(entry.colour)) == 1 && distinct.insert(keyOf(entry.colour)).second);
            palette.push_back({entry.colour, 0, 0});
        } else {
            check(entry.colour == kvbmp::Colour{});
        }
    }
    std::unordered_map<std::uint32_t, std::uint32_t> nearest;
    for (std::uint32_t y = 0; y < picture.height(); ++y) {
        for (std::uint32_t x = 0; x < picture.width(); ++x) {
            const kvbmp::Colour colour = picture.colourAt(x, y);
            auto found = nearest.find(keyOf(colour));
            if (found == nearest.end()) {
                std::size_t best = 0;
                for (std::size_t i = 1; i < palette.size(); ++i)
                    if (kvbmp::squaredDistance(palette[i].colour, colour) <
                        kvbmp::squaredDistance(palette[best].colour, colour))
                        best = i;
                found = nearest.emplace(keyOf(colour), static_cast<std::uint32_t>(best)).first;
            }
            check(reduced.pixel(x, y) == found->second);
        }
        for (std::uint64_t pad = picture.width(); pad < reduced.stride(); ++pad)
            check(reduced.row(y)[pad] == 0);
    }
}

// Converts `input` through the exported function, file to file, and checks
// the result: on success the output as above, otherwise no output; the input
// never changes. A conversion running longer than 10 s ends the process.
inline void convertAndCheck(const Bytes &input)
{
    const MemoryFile in(input);
    const MemoryFile out({});
    alarm(10);
    const std::int32_t result = Convert24to8Bits(in.path(), out.path());
    alarm(0);
    check(in.content() == input);
    kvbmp::BitmapView picture;
    Bytes copy = input;
    const bool usable = kvbmp::BitmapView::parse(copy, kvbmp::BitmapKind::TrueColour, picture) == KVBMP_DONE;
    if (input.empty())
        check(result == KVBMP_MAP_FAILED);
    else
        check(result == (usable ? KVBMP_DONE : KVBMP_NOT_USABLE));
    if (result == KVBMP_DONE)
        checkOutput(input, out.content());
    else
        check(out.content().empty());
}

} // namespace reduction_checks
