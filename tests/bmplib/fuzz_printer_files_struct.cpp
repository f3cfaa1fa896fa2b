// Fuzz target: consistent palette bitmaps built from the input (palettes
// heavy in white, black, red, blue and green, dots often forming real-time
// command pairs), written as a graphics-line or logo file. Checks the result
// against the colours in use, the file's size, that decoding it gives the
// picture's dots apart from masked bits, and that no real-time command pair
// starts inside a record's image data window.
#include "KvBmp.h"
#include "bmp_builder.h"
#include "fuzz_memory_file.h"

#include <array>
#include <cstdint>
#include <vector>

using namespace zel::test;

namespace {

class ByteSource
{
public:
    ByteSource(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// The five colours the palettes are drawn from.
constexpr std::array<Bgr, 5> kColours = {kBmpWhite, kBmpBlack, kBmpRed, kBmpBlue, kBmpGreen};

// True for the byte pairs 10 04, 10 05, 1D 03, 1D 04 and 1D 05.
bool forbiddenPair(std::uint8_t first, std::uint8_t second)
{
    return (first == 0x10 && (second == 0x04 || second == 0x05)) ||
           (first == 0x1D && (second == 0x03 || second == 0x04 || second == 0x05));
}

// The image data as written, against the dots the picture holds: equal, or
// the masked first byte of a pair with bit 5 set.
void checkData(const std::uint8_t *written, const std::vector<std::uint8_t> &dots)
{
    for (std::size_t i = 0; i < dots.size(); ++i) {
        // A written byte may differ from its dot only as that dot with 0x20 set, and only where
        // the dot starts a listed pair with the next dot. For example, dots 1D 05 may be written
        // as 3D 05.
        const bool maskedHere = (dots[i] == 0x10 || dots[i] == 0x1D) && written[i] == (dots[i] | 0x20) &&
                                i + 1 < dots.size() && forbiddenPair(dots[i], dots[i + 1]);
        check(written[i] == dots[i] || maskedHere);
        // Inside the window (all data but the last byte) no pair is left.
        if (i + 1 < dots.size())
            check(!forbiddenPair(written[i], written[i + 1]));
    }
}

// twoColour is set by any pixel that is neither white nor black. carried goes false when some
// pixel's colour cannot be written.
struct Expected
{
    bool carried = true;
    bool twoColour = false;
};

// select 1 accepts red and select 2 accepts blue as the second colour. With select 0 or 3, any
// colour other than white or black makes carried false. For example, select 2 with a red pixel
// gives twoColour true and carried false.
Expected classify(const BmpBuilder &picture, std::int32_t select)
{
    Expected expected;
    for (std::uint32_t row = 0; row < picture.height(); ++row)
        for (std::uint32_t x = 0; x < picture.width(); ++x) {
            const Bgr colour = picture.colourAt(x, row);
            if (colour != kBmpWhite && colour != kBmpBlack) {
                expected.twoColour = true;
                const Bgr second = select == 1 ? kBmpRed : kBmpBlue;
                if ((select != 1 && select != 2) || colour != second)
                    expected.carried = false;
            }
        }
    return expected;
}

// Plane bytes of picture row `row` (stored order), `length` bytes long.
std::vector<std::uint8_t> planeRow(const BmpBuilder &picture, std::uint32_t row, std::size_t length,
                                   bool planeA, std::int32_t select)
{
    // Black sets a dot in both planes. The second colour sets a dot only in plane A, and only when
    // select is 1 or 2. Dots go most significant bit first, so a black pixel at x = 10 sets 0x20
    // in byte 1.
    std::vector<std::uint8_t> bytes(length, 0);
    const Bgr second = select == 1 ? kBmpRed : kBmpBlue;
    for (std::uint32_t x = 0; x < picture.width(); ++x) {
        const Bgr colour = picture.colourAt(x, row);
        if (colour == kBmpBlack || (planeA && colour == second && (select == 1 || select == 2)))
            bytes[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
    }
    return bytes;
}

void checkGraphicsLine(const BmpBuilder &picture, const Expected &expected, std::int32_t select,
                       const std::vector<std::uint8_t> &file)
{
    // Each record is a 2-byte code plus 72 bytes per plane, and 72 bytes hold 576 dots.
    const std::size_t recordBytes = expected.twoColour ? 146 : 74;
    check(file.size() == recordBytes * picture.height());
    for (std::uint32_t record = 0; record < picture.height(); ++record) {
        const std::uint8_t *at = file.data() + record * recordBytes;
        // Record 0 holds row height-1, so records run in reverse of the row indices.
        const std::uint32_t row = picture.height() - 1 - record;
        check(at[0] == 0x1D && at[1] == (expected.twoColour ? 0x83 : 0x82));
        std::vector<std::uint8_t> dots = planeRow(picture, row, 72, true, select);
        if (expected.twoColour) {
            // Plane B follows plane A in the same record, so the data window is 144 bytes.
            const std::vector<std::uint8_t> planeB = planeRow(picture, row, 72, false, select);
            dots.insert(dots.end(), planeB.begin(), planeB.end());
        }
        checkData(at + 2, dots);
    }
}

void checkLogo(const BmpBuilder &picture, const Expected &expected, std::int32_t select,
               const std::vector<std::uint8_t> &file)
{
    const std::size_t planes = expected.twoColour ? 2 : 1;
    // Both are counted in 8-dot units. Width 20 and height 3 give x = 3 and y = 1, so a one-plane
    // file is 5 + 3*8*1 = 29 bytes.
    const std::size_t x = (picture.width() + 7) / 8;
    const std::size_t y = (picture.height() + 7) / 8;
    check(file.size() == 5 + x * 8 * y * planes);
    check(file[0] == 0x1D && file[1] == 0x84 && file[2] == planes && file[3] == x && file[4] == y);
    std::vector<std::uint8_t> dots;
    // Rows run from the last index down. For each row, plane A comes first, then plane B if there
    // is one.
    for (std::uint32_t row = picture.height(); row-- > 0;) {
        const std::vector<std::uint8_t> planeA = planeRow(picture, row, x, true, select);
        dots.insert(dots.end(), planeA.begin(), planeA.end());
        if (expected.twoColour) {
            const std::vector<std::uint8_t> planeB = planeRow(picture, row, x, false, select);
            dots.insert(dots.end(), planeB.begin(), planeB.end());
        }
    }
    // Padding out to y*8 rows adds zero bytes, which the file must hold as well.
    dots.resize(x * 8 * y * planes, 0);
    checkData(file.data() + 5, dots);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    ByteSource source(data, size);
    const bool graphics = source.byte() % 2 == 0;
    const std::int32_t select = static_cast<std::int32_t>(source.byte() % 4);
    static constexpr unsigned depths[] = {1, 4, 8};
    const unsigned bits = depths[source.byte() % 3];
    // Two bytes, low byte first, give a width from 1 to 580 for graphics lines or from 1 to 140
    // for logos. Widths 577 to 580 exercise the rejection below.
    const std::uint32_t width = 1 + (source.byte() | source.byte() << 8) % (graphics ? 580 : 140);
    const std::uint32_t height = 1 + source.byte() % 20;
    const unsigned entries = 1u << bits;

    BmpBuilder picture(width, height, bits);
    // At most 16 entries are set from the five colours. Pixel indices stay below 16, so at 8 bits
    // the other entries are never used.
    for (unsigned i = 0; i < entries && i < 16; ++i)
        picture.entry(i, kColours[source.byte() % kColours.size()]);
    // Dots come a byte at a time, so bytes such as 10 04 and 1D 05 are common.
    const unsigned inUse = 1 + source.byte() % (entries < 16 ? entries : 16);
    for (std::uint32_t row = 0; row < height; ++row)
        for (std::uint32_t x = 0; x < width; x += 8) {
            // Each byte gives the dot pattern for 8 pixels, and set bits take the ink index while
            // clear bits take index 0. Dots are copied whole, so listed pairs show up often in
            // plane data.
            const std::uint8_t dots = source.byte();
            const std::uint8_t ink = source.byte() % inUse;
            for (std::uint32_t bit = 0; bit < 8 && x + bit < width; ++bit)
                picture.index(x + bit, row, dots & (0x80u >> bit) ? ink : 0);
        }

    const std::string bytes = picture.bytes();
    const MemoryFile input(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    const MemoryFile output({});
    const std::int32_t result = graphics ? SaveBMPAsGfx(input.path(), output.path(), select)
                                         : SaveBMPAsLogo(input.path(), output.path(), select);
    const std::vector<std::uint8_t> file = output.content();
    const std::vector<std::uint8_t> inputAfter = input.content();
    // The source bitmap must be unchanged.
    check(std::string(inputAfter.begin(), inputAfter.end()) == bytes);

    const Expected expected = classify(picture, select);
    // A graphics line over 576 dots wide is rejected before its colours are considered.
    if (graphics && width > 576) {
        check(result == KVBMP_NOT_USABLE && file.empty());
        return 0;
    }
    // Any colour the select cannot carry must give NOT_USABLE and an empty file.
    if (!expected.carried) {
        check(result == KVBMP_NOT_USABLE && file.empty());
        return 0;
    }
    check(result == KVBMP_DONE);
    if (graphics)
        checkGraphicsLine(picture, expected, select, file);
    else
        checkLogo(picture, expected, select, file);
    return 0;
}
