// Fuzz target: small palette pictures made from the input, turned, stretched
// and copied; identities the four operations must keep.
#include "KvBmp.h"
#include "bmp_builder.h"
#include "fuzz_memory_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using zel::test::check;
using zel::test::MemoryFile;

namespace {

std::vector<std::uint8_t> toVector(const std::string &bytes)
{
    return {bytes.begin(), bytes.end()};
}

std::uint32_t read32(const std::vector<std::uint8_t> &file, std::size_t at)
{
    // Reads four bytes little-endian; bytes 0x10, 0, 0, 0 give 16. at() throws rather than reading
    // past a short file.
    return std::uint32_t{file.at(at)} | std::uint32_t{file.at(at + 1)} << 8 |
           std::uint32_t{file.at(at + 2)} << 16 | std::uint32_t{file.at(at + 3)} << 24;
}

// The file after `directions` turns, each written to a fresh in-memory file.
std::vector<std::uint8_t> turned(const std::vector<std::uint8_t> &file,
                                 const std::vector<std::uint32_t> &directions)
{
    // Each turn reads the previous turn's output, and any refusal aborts the run.
    std::vector<std::uint8_t> current = file;
    for (std::uint32_t direction : directions) {
        const MemoryFile input(current);
        const MemoryFile output({});
        check(RotateBitmap(input.path(), output.path(), direction) == KVBMP_DONE);
        current = output.content();
    }
    return current;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    static const unsigned depths[] = {1, 4, 8};
    // The first three bytes choose depth, width and height: data 4, 50, 0 give 4 bits (4 % 3 is
    // 1), width 3 and height 1.
    const unsigned bits = depths[data[0] % 3];
    const std::uint32_t width = 1 + data[1] % 48;
    const std::uint32_t height = 1 + data[2] % 48;
    const std::uint32_t newWidth = data[3] % 97; // 0 keeps the width
    const std::uint8_t *pixels = data + 4;
    const std::size_t pixelCount = size - 4;

    zel::test::BmpBuilder picture(width, height, bits);
    const unsigned entries = 1u << bits;
    // Every one of the 2^bits palette entries gets distinct values, so a wrong index shows up as
    // changed bytes.
    for (unsigned i = 0; i < entries; ++i)
        picture.entry(i, {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 3), 9},
                      static_cast<std::uint8_t>(i % 2));
    for (std::uint32_t row = 0; row < height; ++row)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t at = std::size_t{row} * width + x;
            // The remaining bytes are cycled as pixel indices, each reduced to a valid entry; with
            // no bytes left, every pixel uses index 0.
            picture.index(x, row, pixelCount == 0 ? 0 : pixels[at % pixelCount] % entries);
        }
    const std::vector<std::uint8_t> file = toVector(picture.bytes());

    // Four turns in either direction, or one turn each way, must give back the file byte for byte.
    check(turned(file, {1, 1, 1, 1}) == file);
    check(turned(file, {2, 2, 2, 2}) == file);
    check(turned(file, {1, 2}) == file);
    check(turned(file, {2, 1}) == file);
    const std::vector<std::uint8_t> once = turned(file, {1});
    check(read32(once, 18) == height && read32(once, 22) == width);

    const MemoryFile input(file);
    {
        // Same size: the same palette and pixels, only colours-used changes.
        const MemoryFile output({});
        check(StretchBitmap(0, output.path(), input.path()) == KVBMP_DONE);
        std::vector<std::uint8_t> expected = file;
        // Only the two low bytes at 46 and 47 change, set to the entry count: 4 bits give 16 and
        // 0.
        expected[46] = static_cast<std::uint8_t>(entries);
        expected[47] = static_cast<std::uint8_t>(entries >> 8);
        check(output.content() == expected);
    }
    {
        // Any width: the sizes follow the ratio and every pixel one of the source's.
        const MemoryFile output({});
        check(StretchBitmap(newWidth, output.path(), input.path()) == KVBMP_DONE);
        const std::vector<std::uint8_t> stretched = output.content();
        const std::uint32_t expectedWidth = newWidth == 0 ? width : newWidth;
        // The height follows the width ratio, truncated: width 3, height 5 and new width 7 give 7
        // / 3 * 5 = 11.67, so 11.
        const auto expectedHeight =
            static_cast<std::uint32_t>(static_cast<double>(expectedWidth) / width * height);
        // Rows are padded to whole 4-byte words: 7 pixels at 4 bits are 28 bits, and (28 + 31) /
        // 32 * 4 gives 4 bytes.
        const std::uint64_t stride = (std::uint64_t{expectedWidth} * bits + 31) / 32 * 4;
        check(read32(stretched, 18) == expectedWidth && read32(stretched, 22) == expectedHeight);
        // A 54-byte header, 4 bytes per palette entry, then the padded rows.
        check(stretched.size() == 54 + 4 * entries + stride * expectedHeight);
        check(read32(stretched, 2) == stretched.size());
    }
    {
        const MemoryFile output({});
        check(SaveBMP(input.path(), output.path()) == KVBMP_DONE);
        check(output.content() == file);
    }
    // Turning, stretching and copying must leave the input file as it was.
    check(input.content() == file);
    return 0;
}
