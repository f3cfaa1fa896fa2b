// Fuzz target: any bytes as a bitmap file, given to one of the in-place
// palette and pixel edits through its exported function.
//
// Input: byte 0 picks the edit, byte 1 how the colour is chosen, bytes 2-5
// and 6-9 are two 32-bit arguments, byte 10 the second-colour select; the
// rest is the file.
#include "KvBmp.h"
#include "bitmap_view.h"
#include "fuzz_memory_file.h"
#include "fuzz_palette_edits.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace zel::test;

namespace {

constexpr std::size_t kArgumentBytes = 11;

std::uint32_t argument32(const std::uint8_t *at)
{
    return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
           std::uint32_t{at[3]} << 24;
}

bool mayFindNoColour(int edit)
{
    return edit != kCleanBMP && edit != kColorSwap && edit != kMergeBandW;
}

bool clearsColourCounts(int edit)
{
    return edit == kColorSwap || edit == kDitheredColorSwap || edit == kMergeColors;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < kArgumentBytes)
        return 0;
    const int edit = data[0] % kPaletteEdits;
    std::uint32_t colour = argument32(data + 2);
    const std::uint32_t second = argument32(data + 6);
    const std::int32_t select = data[10] % 4;
    std::vector<std::uint8_t> content(data + kArgumentBytes, data + size);

    kvbmp::BitmapView view;
    std::vector<std::uint8_t> copy = content;
    const bool usable = kvbmp::BitmapView::parse(copy, kvbmp::BitmapKind::Palette, view) == KVBMP_DONE;
    // Mostly a colour the palette holds, so the edits have work to do.
    if (usable && (data[1] & 0x80) == 0)
        colour =
            kvbmp::wordFromColour(view.paletteEntry(data[1] % view.paletteSize()).colour) | (data[1] & 1);

    const MemoryFile file(content);
    EditArguments arguments;
    arguments.colour = colour;
    arguments.newColour = second;
    arguments.pattern = second % 16;
    arguments.select = select;
    arguments.limit = data[6] & 1 ? second % 4096 : second;
    const std::int32_t result = runPaletteEdit(edit, file.path(), arguments);

    const std::vector<std::uint8_t> after = file.content();
    if (content.empty()) {
        check(result == KVBMP_MAP_FAILED && after.empty());
        return 0;
    }
    if (!usable) {
        check(result == KVBMP_NOT_USABLE && after == content);
        return 0;
    }
    check(result == KVBMP_DONE || (result == KVBMP_OUT_OF_RANGE && mayFindNoColour(edit)));
    check(after.size() == content.size());
    // Outside the colour counts, the palette and the pixel rows nothing changes.
    check(std::memcmp(after.data(), content.data(), kvbmp::field::kColoursUsed) == 0);
    const std::size_t paletteEnd = kvbmp::field::kPalette + 4 * std::size_t{view.paletteSize()};
    const std::size_t pixelEnd = view.pixelOffset() + view.stride() * view.height();
    check(std::memcmp(after.data() + paletteEnd, content.data() + paletteEnd,
                      view.pixelOffset() - paletteEnd) == 0);
    check(std::memcmp(after.data() + pixelEnd, content.data() + pixelEnd, after.size() - pixelEnd) == 0);
    const bool countsKept = std::memcmp(after.data() + 46, content.data() + 46, 8) == 0;
    const bool countsZero =
        std::vector<std::uint8_t>(after.begin() + 46, after.begin() + 54) == std::vector<std::uint8_t>(8, 0);
    check(clearsColourCounts(edit) ? countsZero || (edit == kDitheredColorSwap && countsKept) : countsKept);
    return 0;
}
