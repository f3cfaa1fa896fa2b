// Fuzz target: any bytes as a bitmap file, asked every query through the
// exported functions (so the file layer is covered too). Whether a file is a
// usable bitmap is this test's own reading of the header, not the library's.
#include "KvBmp.h"
#include "fuzz_memory_file.h"

#include <cstdint>
#include <cstring>
#include <vector>

using zel::test::check;
using zel::test::MemoryFile;

namespace {

std::uint64_t field(const std::vector<std::uint8_t> &file, std::size_t offset, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;)
        value = value << 8 | file[offset + i];
    return value;
}

// "BM", a 40-byte information header, no compression, a width and height from
// 1 to 2^31 - 1, the palette of 2, 16 or 256 entries before the pixels, and
// every row, padded to four bytes, inside the file.
bool usable(const std::vector<std::uint8_t> &file, bool trueColour)
{
    if (file.size() < 54 || file[0] != 'B' || file[1] != 'M' || field(file, 14, 4) != 40 ||
        field(file, 30, 4) != 0)
        return false;
    const std::uint64_t bits = field(file, 28, 2);
    if (trueColour ? bits != 24 : bits != 1 && bits != 4 && bits != 8)
        return false;
    const std::uint64_t width = field(file, 18, 4);
    const std::uint64_t height = field(file, 22, 4);
    if (width == 0 || height == 0 || width >= 0x80000000u || height >= 0x80000000u)
        return false;
    const std::uint64_t pixels = field(file, 10, 4);
    const std::uint64_t palette = trueColour ? 0 : 4u << bits;
    const std::uint64_t stride = (width * bits + 31) / 32 * 4;
    return 54 + palette <= pixels && pixels + stride * height <= file.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t control = data[0];
    std::vector<std::uint8_t> content(data + 1, data + size);
    const MemoryFile file(content);

    const bool palette = usable(content, false);
    const bool trueColour = usable(content, true);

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
