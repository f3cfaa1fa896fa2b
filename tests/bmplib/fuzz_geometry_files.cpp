// Fuzz target: any bytes as the input file of the crop, turn, stretch and
// copy exports, with arguments taken from the first bytes.
#include "KvBmp.h"
#include "bitmap_view.h"
#include "fuzz_memory_file.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

using zel::test::check;
using zel::test::MemoryFile;

namespace {

// True when result equals any of the allowed codes; an empty list gives false.
bool oneOf(std::int32_t result, std::initializer_list<std::int32_t> allowed)
{
    for (std::int32_t code : allowed)
        if (result == code)
            return true;
    return false;
}

// A written bitmap is one the library itself accepts, of the kind asked for,
// and its size fields tell the truth.
void checkWritten(std::vector<std::uint8_t> file, kvbmp::BitmapKind kind, unsigned bitsPerPixel)
{
    kvbmp::BitmapView view;
    check(kvbmp::BitmapView::parse(file, kind, view) == KVBMP_DONE);
    check(view.bitsPerPixel() == bitsPerPixel);
    // The size field at offset 2 must equal the whole file length, and the pixel offset plus
    // stride times height must end exactly at the file's end, so no bytes are missing or left
    // over; offset 34 must then hold the pixel array's size.
    check(kvbmp::readLittleEndian32(file.data() + 2) == file.size());
    check(view.pixelOffset() + view.stride() * view.height() == file.size());
    check(kvbmp::readLittleEndian32(file.data() + 34) == view.stride() * view.height());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The first five bytes are arguments: data[0] picks the operation and data[1] to data[4] its
    // parameters, so shorter inputs are skipped.
    if (size < 5)
        return 0;
    const std::vector<std::uint8_t> content(data + 5, data + size);
    const MemoryFile input(content);
    // The output starts with known bytes, so a refused call that still wrote something is caught
    // by the check at the end.
    const std::vector<std::uint8_t> untouched{'u', 'n', 't', 'o', 'u', 'c', 'h', 'e', 'd'};
    const MemoryFile output(untouched);

    kvbmp::BitmapView view;
    std::vector<std::uint8_t> copy = content;
    // Whether the input parses as a palette bitmap decides which result each operation must give;
    // for other inputs, bits, width and height stay zero.
    const bool palette = kvbmp::BitmapView::parse(copy, kvbmp::BitmapKind::Palette, view) == KVBMP_DONE;
    const unsigned bits = palette ? view.bitsPerPixel() : 0;
    const std::uint32_t width = palette ? view.width() : 0;
    const std::uint32_t height = palette ? view.height() : 0;

    std::int32_t result = 0;
    switch (data[0] % 4) {
    case 0:
        result = MakeMMBitmap(input.path(), output.path(), data[1], data[2], data[3] % 64, data[4] % 64);
        check(oneOf(result, {KVBMP_DONE, KVBMP_MAP_FAILED, KVBMP_NOT_USABLE}));
        if (result == KVBMP_DONE) {
            checkWritten(output.content(), kvbmp::BitmapKind::Palette, 8);
            // Besides being a valid 8-bit palette bitmap, the written file's field at offset 22
            // must be a multiple of 16.
            check(kvbmp::readLittleEndian32(output.content().data() + 22) % 16 == 0);
        }
        break;
    case 1: {
        const std::uint32_t direction = data[1] % 4;
        result = RotateBitmap(input.path(), output.path(), direction);
        if (!palette)
            check(oneOf(result, {KVBMP_MAP_FAILED, KVBMP_NOT_USABLE}));
        else
            check(result == (direction == 1 || direction == 2 ? KVBMP_DONE : KVBMP_OUT_OF_RANGE));
        if (result == KVBMP_DONE) {
            const std::vector<std::uint8_t> turned = output.content();
            checkWritten(turned, kvbmp::BitmapKind::Palette, bits);
            // A turn swaps the sizes: the field at 18 must hold the source height and the one at
            // 22 the source width.
            check(kvbmp::readLittleEndian32(turned.data() + 18) == height &&
                  kvbmp::readLittleEndian32(turned.data() + 22) == width);
        }
        break;
    }
    case 2: {
        const std::uint32_t newWidth = data[1] % 64;
        result = StretchBitmap(newWidth, output.path(), input.path());
        check(palette ? result == KVBMP_DONE : oneOf(result, {KVBMP_MAP_FAILED, KVBMP_NOT_USABLE}));
        if (result == KVBMP_DONE) {
            const std::vector<std::uint8_t> stretched = output.content();
            // A stretched height of zero skips the full check, so only the width is compared; a
            // width of 0 keeps the source width.
            if (kvbmp::readLittleEndian32(stretched.data() + 22) > 0)
                checkWritten(stretched, kvbmp::BitmapKind::Palette, bits);
            check(kvbmp::readLittleEndian32(stretched.data() + 18) == (newWidth == 0 ? width : newWidth));
        }
        break;
    }
    default:
        result = SaveBMP(input.path(), output.path());
        // The copy accepts any bytes and must return them unchanged.
        check(result == KVBMP_DONE);
        check(output.content() == content);
        break;
    }
    // Refusals come before the output is touched; the input never changes.
    if (result != KVBMP_DONE)
        check(output.content() == untouched);
    // No operation may alter its input, whether it succeeded or not.
    check(input.content() == content);
    return 0;
}
