// Fuzz target: consistent palette bitmaps built from the input (palettes
// heavy in white, black, red, blue and repeats, marks 0, 1 or 2), edited by
// one exported function; checks what each edit may and may not change.
#include "KvBmp.h"
#include "bitmap_view.h"
#include "bmp_builder.h"
#include "fuzz_memory_file.h"
#include "fuzz_palette_edits.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace zel::test;
using kvbmp::BitmapKind;
using kvbmp::BitmapView;
using kvbmp::Colour;
using kvbmp::PaletteEntry;

namespace {

// Takes values from the input; zeros once it runs out.
class ByteSource
{
public:
    ByteSource(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    // Each call uses up one byte. Past the end every call returns 0, so a short input still builds
    // a full picture, with zero for every choice it lacks.
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // Big-endian: the first byte taken becomes the top byte, so bytes 01 02 03 04 give 0x01020304.
    // Missing bytes shift in as zeros.
    std::uint32_t word()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | byte();
        return value;
    }

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A choice byte below 200 picks one of six fixed colours by choice % 6, so white, black, red,
// blue, green and the near-grey 128,127,128 are common. From 200 up, three more bytes are read as
// a raw colour. A braced list evaluates left to right, so the fields take the bytes in input
// order.
Bgr pickColour(ByteSource &source)
{
    static constexpr std::array<Bgr, 6> named = {kBmpWhite, kBmpBlack, kBmpRed,
                                                 kBmpBlue,  kBmpGreen, Bgr{128, 127, 128}};
    const std::uint8_t choice = source.byte();
    if (choice < 200)
        return named[choice % named.size()];
    return {source.byte(), source.byte(), source.byte()};
}

// Holds a bitmap's bytes together with the view parsed from them. The helpers below read entries
// and pixels through the view.
struct Picture
{
    std::vector<std::uint8_t> bytes;
    BitmapView view;

    // The parse must succeed. A before picture that fails to parse aborts, and so does an edited
    // file that no longer parses as a palette bitmap.
    explicit Picture(std::vector<std::uint8_t> content) : bytes(std::move(content))
    {
        check(BitmapView::parse(bytes, BitmapKind::Palette, view) == KVBMP_DONE);
    }
    Picture(const Picture &) = delete;
    PaletteEntry entry(unsigned index) const { return view.paletteEntry(index); }
    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) const { return view.pixel(x, y); }
};

bool isWhite(Colour colour)
{
    return colour == kvbmp::kWhite;
}

bool isBlack(Colour colour)
{
    return colour == kvbmp::kBlack;
}

// Sum of the squared channel differences, taken in double after int promotion, so negative
// differences are fine. For example, (0,0,0) against (3,4,0) gives 25. There is no square root, so
// callers compare it with a squared limit.
double squaredDistance(Colour a, Colour b)
{
    const auto square = [](int value) { return static_cast<double>(value) * value; };
    return square(a.blue - b.blue) + square(a.green - b.green) + square(a.red - b.red);
}

// Pushes a channel to the far extreme. 0 to 127 become 255 and 128 to 255 become 0, so 127 gives
// 255 and 128 gives 0.
std::uint8_t flashed(std::uint8_t value)
{
    return value < 128 ? 255 : 0;
}

// Marked entries are skipped. Returns -1 when no unmarked entry has the colour.
int firstUnmarkedEntryOf(const Picture &picture, Colour colour)
{
    for (unsigned i = 0; i < picture.view.paletteSize(); ++i)
        if (!picture.entry(i).marked() && picture.entry(i).colour == colour)
            return static_cast<int>(i);
    return -1;
}

// Unlike firstUnmarkedEntryOf, marked entries count here.
bool hasEntryOf(const Picture &picture, Colour colour)
{
    for (unsigned i = 0; i < picture.view.paletteSize(); ++i)
        if (picture.entry(i).colour == colour)
            return true;
    return false;
}

// Returns the highest matching index, or -1 when no entry has the colour.
int lastEntryOf(const Picture &picture, Colour colour)
{
    int last = -1;
    for (unsigned i = 0; i < picture.view.paletteSize(); ++i)
        if (picture.entry(i).colour == colour)
            last = static_cast<int>(i);
    return last;
}

// The palette starts at byte 54, after the 14-byte file header and the 40-byte information header,
// at 4 bytes per entry. The palette size is taken from before for both pictures.
bool paletteKept(const Picture &before, const Picture &after)
{
    return std::memcmp(before.bytes.data() + 54, after.bytes.data() + 54, 4 * before.view.paletteSize()) == 0;
}

// Each picture is read from its own pixel offset, over before's stride times height bytes.
bool pixelsKept(const Picture &before, const Picture &after)
{
    return std::memcmp(before.bytes.data() + before.view.pixelOffset(),
                       after.bytes.data() + after.view.pixelOffset(),
                       before.view.stride() * before.view.height()) == 0;
}

// What every edit keeps: the size, the headers but the colour counts, and the
// padding bits and bytes at the end of each row.
void checkFrame(const Picture &before, const Picture &after)
{
    check(before.bytes.size() == after.bytes.size());
    // Bytes 0 to 45 run up to the colour counts. Bytes 46 to 53 hold the two counts and are
    // checked per edit by checkColourCounts.
    check(std::memcmp(before.bytes.data(), after.bytes.data(), 46) == 0);
    const unsigned bits = before.view.bitsPerPixel();
    // usedBits is width times depth, and every bit from there up to stride*8 is padding. For
    // example, width 5 at 4 bits uses 20 bits of a 4-byte stride, so bits 20 to 31 must stay as
    // they were.
    const std::uint64_t usedBits = std::uint64_t{before.view.width()} * bits;
    for (std::uint32_t y = 0; y < before.view.height(); ++y) {
        const std::uint8_t *rowBefore = before.view.row(y);
        const std::uint8_t *rowAfter = after.view.row(y);
        for (std::uint64_t bit = usedBits; bit < before.view.stride() * 8; ++bit) {
            // Bits are counted from the most significant bit of each byte. Bit 20 is mask 0x80 >>
            // 4 = 0x08 in byte 2.
            const auto mask = static_cast<std::uint8_t>(0x80u >> (bit % 8));
            check((rowBefore[bit / 8] & mask) == (rowAfter[bit / 8] & mask));
        }
    }
}

// When cleared is set, all 8 count bytes must now be zero. Otherwise they must equal the
// originals.
void checkColourCounts(const Picture &before, const Picture &after, bool cleared)
{
    static const std::uint8_t zeros[8] = {};
    check(std::memcmp(after.bytes.data() + 46, cleared ? zeros : before.bytes.data() + 46, 8) == 0);
}

// Every unmarked entry of from must become to with mark 1. All other entries must keep colour and
// mark, marked entries of from included. Pixels stay unchanged and the counts are zeroed.
void checkColourSwap(const Picture &before, const Picture &after, Colour from, Colour to)
{
    checkColourCounts(before, after, true);
    check(pixelsKept(before, after));
    for (unsigned i = 0; i < before.view.paletteSize(); ++i) {
        const PaletteEntry was = before.entry(i);
        const PaletteEntry is = after.entry(i);
        if (!was.marked() && was.colour == from)
            check(is.colour == to && is.mark == 1);
        else
            check(is.colour == was.colour && is.mark == was.mark);
    }
}

void checkDither(const Picture &before, const Picture &after, Colour colour, std::int32_t result)
{
    check(result == KVBMP_DONE || result == KVBMP_OUT_OF_RANGE);
    // Flags each palette index that at least one pixel used before the edit. 256 slots cover the
    // largest 8-bit index.
    std::array<bool, 256> used{};
    for (std::uint32_t y = 0; y < before.view.height(); ++y)
        for (std::uint32_t x = 0; x < before.view.width(); ++x)
            used[before.pixel(x, y)] = true;
    // Palette: only free entries are claimed, for the colours a dither draws with.
    for (unsigned i = 0; i < before.view.paletteSize(); ++i) {
        const PaletteEntry was = before.entry(i);
        const PaletteEntry is = after.entry(i);
        if (was.colour == is.colour && was.mark == is.mark)
            continue;
        // A changed entry must have been unmarked and unused by any pixel, and it must now be
        // marked.
        check(!was.marked() && !used[i] && is.marked());
        check(is.colour == kvbmp::kWhite || is.colour == kvbmp::kBlack || is.colour == kvbmp::kRed ||
              is.colour == kvbmp::kBlue);
    }
    // Pixels: only the target's, each to a marked entry. The target is taken
    // once the entries are claimed, so an entry of the colour that was claimed
    // is no target: the first unmarked entry of the colour afterwards.
    const int target = firstUnmarkedEntryOf(after, colour);
    for (std::uint32_t y = 0; y < before.view.height(); ++y)
        for (std::uint32_t x = 0; x < before.view.width(); ++x) {
            const std::uint32_t was = before.pixel(x, y);
            const std::uint32_t is = after.pixel(x, y);
            if (was == is)
                continue;
            // Pixels may change only on DONE, and never in a 1-bit picture.
            check(result == KVBMP_DONE && before.view.bitsPerPixel() != 1);
            check(static_cast<int>(was) == target && after.entry(is).marked());
        }
    // On DONE an unmarked entry of the colour must still exist and the counts must be zeroed. On
    // OUT_OF_RANGE the counts are not checked.
    if (result == KVBMP_DONE) {
        check(target >= 0);
        checkColourCounts(before, after, true);
    }
}

// The result is DONE exactly when some entry, marked or not, has the colour. Each such entry has
// every channel flashed. Marks, pixels and counts stay unchanged.
void checkFlash(const Picture &before, const Picture &after, Colour colour, std::int32_t result)
{
    checkColourCounts(before, after, false);
    check(pixelsKept(before, after));
    check(result == (hasEntryOf(before, colour) ? KVBMP_DONE : KVBMP_OUT_OF_RANGE));
    for (unsigned i = 0; i < before.view.paletteSize(); ++i) {
        const PaletteEntry was = before.entry(i);
        const PaletteEntry is = after.entry(i);
        check(is.mark == was.mark);
        if (was.colour == colour)
            check(is.colour ==
                  (Colour{flashed(was.colour.blue), flashed(was.colour.green), flashed(was.colour.red)}));
        else
            check(is.colour == was.colour);
    }
}

// CleanBMP must always return DONE. Colours, pixels and counts stay, and every mark goes to 0.
void checkCleanBMP(const Picture &before, const Picture &after, std::int32_t result)
{
    check(result == KVBMP_DONE);
    checkColourCounts(before, after, false);
    check(pixelsKept(before, after));
    for (unsigned i = 0; i < before.view.paletteSize(); ++i)
        check(after.entry(i).colour == before.entry(i).colour && after.entry(i).mark == 0);
}

// The pixel merges keep the palette; `allowed` says which pixel changes may happen.
template <typename Allowed> void checkPixelMerge(const Picture &before, const Picture &after, Allowed allowed)
{
    // The palette must not change at all. A pixel that keeps its index passes without consulting
    // the predicate.
    check(paletteKept(before, after));
    for (std::uint32_t y = 0; y < before.view.height(); ++y)
        for (std::uint32_t x = 0; x < before.view.width(); ++x) {
            const std::uint32_t was = before.pixel(x, y);
            const std::uint32_t is = after.pixel(x, y);
            if (was != is)
                check(allowed(was, is));
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    ByteSource source(data, size);
    // kPaletteEdits is the seventh enumerator, so this picks one of the seven edits. The last one,
    // MergePixels, is the default branch in both switches.
    const int edit = source.byte() % kPaletteEdits;
    static constexpr unsigned depths[] = {1, 4, 8};
    const unsigned bits = depths[source.byte() % 3];
    // Width runs from 1 to 40 and height from 1 to 24.
    const std::uint32_t width = 1 + source.byte() % 40;
    const std::uint32_t height = 1 + source.byte() % 24;
    const unsigned entries = 1u << bits;
    // Pixels use only the first few entries, so some entries are free.
    const unsigned inUse = 1 + source.byte() % entries;

    BmpBuilder builder(width, height, bits);
    // Counts come from the input, so both keeping and zeroing them can be seen in the checks.
    builder.coloursUsed(source.byte(), source.byte());
    // At 8 bits only the first 24 entries are described from the input. The rest stay as the
    // builder leaves them, which saves input bytes.
    const unsigned described = bits == 8 ? 24 : entries;
    for (unsigned i = 0; i < described; ++i) {
        const Bgr colour = pickColour(source);
        // Marks 0, 1 and 2 each come up.
        builder.entry(i, colour, static_cast<std::uint8_t>(source.byte() % 3));
    }
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            builder.index(x, y, source.byte() % inUse);

    const std::string built = builder.bytes();
    const std::vector<std::uint8_t> original(built.begin(), built.end());
    const Picture before(original);
    // Below 200, the colour is that of a palette entry, at byte % entries. At 8 bits that index
    // can fall past the 24 described entries. Otherwise the colour is a raw one that may match no
    // entry.
    const Colour colour = source.byte() < 200 ? before.entry(source.byte() % entries).colour
                                              : Colour{source.byte(), source.byte(), source.byte()};
    // An input byte is OR'd into the word, but every check below compares against colour alone. So
    // the outcome must not depend on the extra bits.
    const std::uint32_t colourWord = kvbmp::wordFromColour(colour) | source.byte();
    const Colour other{source.byte(), source.byte(), source.byte()};
    // One word drives three arguments: the pattern is 0 to 12, select is 0 to 2^24 - 1, and the
    // limit is 0 to 69999.
    const std::uint32_t number = source.word();

    MemoryFile file(original);
    EditArguments arguments;
    arguments.colour = colourWord;
    arguments.newColour = kvbmp::wordFromColour(other);
    arguments.pattern = number % 13;
    arguments.select = static_cast<std::int32_t>(number >> 8);
    arguments.limit = number % 70000;
    const std::int32_t result = runPaletteEdit(edit, file.path(), arguments);

    const Picture after(file.content());
    // Every edit must keep the frame; the switch then checks what the chosen edit may change.
    checkFrame(before, after);
    switch (edit) {
    case kCleanBMP:
        checkCleanBMP(before, after, result);
        break;
    case kColorSwap:
        // ColorSwap returns DONE even when no unmarked entry has the colour.
        check(result == KVBMP_DONE);
        checkColourSwap(before, after, colour, other);
        break;
    case kDitheredColorSwap:
        checkDither(before, after, colour, result);
        break;
    case kFlash:
        checkFlash(before, after, colour, result);
        break;
    case kMergeBandW: {
        check(result == KVBMP_DONE);
        checkColourCounts(before, after, false);
        // If the picture has no white entry, white is -1, so no white pixel may change. The same
        // holds for black.
        const int white = lastEntryOf(before, kvbmp::kWhite);
        const int black = lastEntryOf(before, kvbmp::kBlack);
        // A pixel may change only from a white entry to the last white entry, or from a black
        // entry to the last black entry.
        checkPixelMerge(before, after, [&](std::uint32_t was, std::uint32_t is) {
            const Colour shown = before.entry(was).colour;
            return (isWhite(shown) && static_cast<int>(is) == white) ||
                   (isBlack(shown) && static_cast<int>(is) == black);
        });
        break;
    }
    case kMergeColors: {
        checkColourCounts(before, after, true);
        check(result == (hasEntryOf(before, colour) ? KVBMP_DONE : KVBMP_OUT_OF_RANGE));
        // Recomputed from number exactly as arguments.limit was.
        const double limit = number % 70000;
        checkPixelMerge(before, after, [&](std::uint32_t was, std::uint32_t is) {
            const Colour shown = before.entry(was).colour;
            // The comparison is strict: with limit 100, a squared distance of 99 may merge but 100
            // may not. White and black pixels never merge. The new index may be any entry whose
            // colour equals colour.
            return !isWhite(shown) && !isBlack(shown) && limit > squaredDistance(shown, colour) &&
                   before.entry(is).colour == colour;
        });
        break;
    }
    default:
        // A pixel may change only from an entry of the colour. The index it changes to is not
        // checked.
        checkColourCounts(before, after, false);
        check(result == (hasEntryOf(before, colour) ? KVBMP_DONE : KVBMP_OUT_OF_RANGE));
        checkPixelMerge(before, after,
                        [&](std::uint32_t was, std::uint32_t) { return before.entry(was).colour == colour; });
        break;
    }
    return 0;
}
