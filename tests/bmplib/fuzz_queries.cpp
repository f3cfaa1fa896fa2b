// Fuzz target: any bytes as a bitmap file, asked every query through the
// exported functions (so the file layer is covered too).
#include "KvBmp.h"
#include "bitmap_view.h"
#include "fuzz_memory_file.h"

#include <cstdint>
#include <cstring>
#include <vector>

using zel::test::check;
using zel::test::MemoryFile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t control = data[0];
    std::vector<std::uint8_t> content(data + 1, data + size);
    const MemoryFile file(content);

    kvbmp::BitmapView view;
    std::vector<std::uint8_t> copy = content;
    const bool palette = kvbmp::BitmapView::parse(copy, kvbmp::BitmapKind::Palette, view) == KVBMP_DONE;
    const bool trueColour = kvbmp::BitmapView::parse(copy, kvbmp::BitmapKind::TrueColour, view) == KVBMP_DONE;

    const bool signature = content.size() >= 2 && content[0] == 'B' && content[1] == 'M';
    check(IsBitmap(file.path()) == (signature ? 1 : 0));
    check(Is24BitsPerPixel(file.path()) == (trueColour ? 1 : 0));

    const int excludeWhite = control & 1;
    const int excludeBlack = (control >> 1) & 1;
    const std::int32_t colours = NumColors(file.path(), excludeWhite, excludeBlack);
    check(palette ? colours >= 0 && colours <= 256 : colours == -1);

    const std::uint32_t rank = control >> 2; // 0 to 63: 0 is out of range
    std::uint32_t colour = 0x12345678u;
    std::int32_t percent = -1;
    const std::int32_t major =
        FindMajorColor(file.path(), rank, excludeWhite, excludeBlack, &colour, &percent);
    if (content.empty())
        check(major == KVBMP_MAP_FAILED);
    else if (!palette)
        check(major == KVBMP_NOT_USABLE);
    else if (rank == 0)
        check(major == KVBMP_OUT_OF_RANGE);
    else
        check(major == (rank <= static_cast<std::uint32_t>(colours) ? KVBMP_DONE : KVBMP_TOO_FEW_COLOURS));
    if (major == KVBMP_DONE)
        check((colour & 0xFFu) == 0 && percent >= 0 && percent <= 100);
    else
        check(colour == 0x12345678u && percent == -1);

    const std::int32_t redBlackWhite = IsRBWBitmap(file.path());
    check(redBlackWhite == 0 || (palette && redBlackWhite == 1));
    // Only the two colour-count fields of a usable palette bitmap may change.
    std::vector<std::uint8_t> expected = content;
    if (palette)
        std::memset(expected.data() + 46, 0, 8);
    check(file.content() == expected);
    return 0;
}
