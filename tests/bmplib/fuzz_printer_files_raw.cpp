// Fuzz target: any bytes, either as a bitmap file given to SaveBMPAsGfx or
// SaveBMPAsLogo, or as a command file given to the masking walk.
//
// Input: byte 0 picks graphics line, logo or masking; byte 1 the second-colour
// select; the rest is the file.
#include "KvBmp.h"
#include "bitmap_view.h"
#include "fuzz_memory_file.h"
#include "printer_files.h"

#include <cstdint>
#include <vector>

using namespace zel::test;

namespace {

// Masking keeps the length and changes only 0x10 to 0x30 or 0x1D to 0x3D, that is, it sets bit 5.
// A second pass over the result must change nothing.
void checkMasking(const std::vector<std::uint8_t> &content)
{
    std::vector<std::uint8_t> once = content;
    kvbmp::MaskRealtimeCommands(once);
    check(once.size() == content.size());
    for (std::size_t i = 0; i < content.size(); ++i)
        check(once[i] == content[i] || (content[i] == 0x10 && once[i] == 0x30) ||
              (content[i] == 0x1D && once[i] == 0x3D));
    std::vector<std::uint8_t> twice = once;
    kvbmp::MaskRealtimeCommands(twice);
    check(twice == once);
}

void checkFile(bool graphics, const kvbmp::BitmapView &bitmap, const std::vector<std::uint8_t> &file)
{
    const std::uint32_t width = bitmap.width();
    const std::uint32_t height = bitmap.height();
    if (graphics) {
        // The file size must be 74 or 146 bytes per bitmap row. The record code is 0x82 for
        // 74-byte records and 0x83 for 146-byte records.
        check(file.size() == 74u * height || file.size() == 146u * height);
        check(file[0] == 0x1D && file[1] == (file.size() == 74u * height ? 0x82 : 0x83));
        return;
    }
    // x and y count 8-dot units, rounded up, so width 9 gives x = 2. Byte 2 gives the number of
    // planes, 1 or 2, which sets the data size after the 5-byte header.
    const std::size_t x = (std::size_t{width} + 7) / 8;
    const std::size_t y = (std::size_t{height} + 7) / 8;
    check(file.size() >= 5 && file[0] == 0x1D && file[1] == 0x84 && file[3] == x && file[4] == y);
    check((file[2] == 1 || file[2] == 2) && file.size() == 5 + x * 8 * y * file[2]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int mode = data[0] % 3;
    const std::int32_t select = data[1] % 4;
    const std::vector<std::uint8_t> content(data + 2, data + size);
    if (mode == 2) {
        checkMasking(content);
        return 0;
    }

    kvbmp::BitmapView view;
    std::vector<std::uint8_t> copy = content;
    const bool usable = kvbmp::BitmapView::parse(copy, kvbmp::BitmapKind::Palette, view) == KVBMP_DONE;

    const MemoryFile input(content);
    // Starts empty, so any bytes it holds afterwards were written by the call.
    const MemoryFile output({});
    const bool graphics = mode == 0;
    const std::int32_t result = graphics ? SaveBMPAsGfx(input.path(), output.path(), select)
                                         : SaveBMPAsLogo(input.path(), output.path(), select);
    // The source bitmap must be left byte for byte as it was.
    check(input.content() == content);
    const std::vector<std::uint8_t> file = output.content();
    if (content.empty()) {
        check(result == KVBMP_MAP_FAILED && file.empty());
        return 0;
    }
    // The library may refuse a bitmap that the local parse accepts. Whichever side rejects it, the
    // result must be NOT_USABLE with nothing written.
    if (!usable || result == KVBMP_NOT_USABLE) {
        check(result == KVBMP_NOT_USABLE && file.empty());
        return 0;
    }
    check(result == KVBMP_DONE);
    checkFile(graphics, view, file);
    return 0;
}
