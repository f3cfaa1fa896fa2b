// Bitmaps written as printer command files: a graphics-line file (one raster
// record per picture row) and a logo file (one logo definition record).
// White prints as paper, black as dots in every plane, and one second colour
// (red or blue) as dots of plane A only.
//
// The whole file is built in memory and masked there before it is written, so
// no unmasked file can be left behind by a pass that could not reopen it.
#include "printer_files.h"

#include "KvBmp.h"
#include "allocation.h"
#include "bitmap_file.h"
#include "result_codes.h"

#include <array>
#include <vector>

using namespace kvbmp;

namespace {

constexpr std::uint8_t kGroupSeparator = 0x1D;
constexpr std::uint8_t kDataLinkEscape = 0x10;
constexpr std::uint8_t kMonochromeLine = 0x82;
constexpr std::uint8_t kTwoColourLine = 0x83;
constexpr std::uint8_t kLogo = 0x84;
// Setting bit 5 turns 10 into 30 and 1D into 3D.
constexpr std::uint8_t kMaskBit = 0x20;

// ---- masking ----

struct Record
{
    std::size_t headerBytes = 0;
    std::size_t dataBytes = 0;
};

// The record that starts at `at`, or one of no bytes when none does.
Record recordAt(std::span<const std::uint8_t> bytes, std::size_t at)
{
    const std::size_t left = bytes.size() - at;
    if (left < 2 || bytes[at] != kGroupSeparator)
        return {};
    switch (bytes[at + 1]) {
    case kTwoColourLine:
        return {kLinePrefixBytes, 2 * kLineBytesPerPlane};
    case kMonochromeLine:
        return {kLinePrefixBytes, kLineBytesPerPlane};
    case kLogo: {
        if (left < kLogoHeaderBytes || (bytes[at + 2] != 1 && bytes[at + 2] != 2))
            return {};
        const std::size_t planes = bytes[at + 2];
        return {kLogoHeaderBytes, planes * 8 * std::size_t{bytes[at + 3]} * bytes[at + 4]};
    }
    default:
        return {};
    }
}

bool startsRealtimeCommand(std::uint8_t first, std::uint8_t second)
{
    if (first == kDataLinkEscape)
        return second == 0x04 || second == 0x05;
    if (first == kGroupSeparator)
        return second == 0x03 || second == 0x04 || second == 0x05;
    return false;
}

// Masks pairs starting at [from, to), reading at most up to the end of `bytes`.
void maskWindow(std::span<std::uint8_t> bytes, std::size_t from, std::size_t to)
{
    // A change at q sets bit 5 of byte q only; the test at q + 1 reads q + 1
    // and q + 2, which are still as they were.
    for (std::size_t q = from; q < to && q + 1 < bytes.size(); ++q)
        if (startsRealtimeCommand(bytes[q], bytes[q + 1]))
            bytes[q] |= kMaskBit;
}

// ---- colour classes and dots ----

// Which planes a pixel of each palette index sets.
struct DotTable
{
    std::array<bool, 256> planeA{};
    std::array<bool, 256> planeB{};
    bool twoColour = false;
};

// 1 selects red, 2 blue; any other value no second colour.
const Colour *secondColourFor(std::int32_t select)
{
    if (select == 1)
        return &kRed;
    if (select == 2)
        return &kBlue;
    return nullptr;
}

// The dots of each used entry, or false when a used entry has a colour the
// files cannot carry. Entries no pixel uses never matter.
bool classifyColours(const BitmapView &bitmap, std::int32_t select, DotTable &dots)
{
    const std::array<bool, 256> used = usedIndices(bitmap);
    for (unsigned index = 0; index < bitmap.paletteSize(); ++index) {
        const Colour colour = bitmap.paletteEntry(index).colour;
        if (used[index] && colour != kWhite && colour != kBlack)
            dots.twoColour = true;
    }
    const Colour *second = secondColourFor(select);
    for (unsigned index = 0; index < bitmap.paletteSize(); ++index) {
        if (!used[index])
            continue;
        const Colour colour = bitmap.paletteEntry(index).colour;
        const bool black = colour == kBlack;
        const bool isSecond = second != nullptr && colour == *second;
        if (colour != kWhite && !black && !isSecond)
            return false;
        dots.planeA[index] = black || isSecond;
        dots.planeB[index] = black && dots.twoColour;
    }
    return true;
}

// Sets the dots of picture row `y` (stored order) into the plane rows; column
// c is bit 7 - c % 8 of byte c / 8. The plane rows must start cleared.
void setRowDots(const BitmapView &bitmap, const DotTable &dots, std::uint32_t y, std::uint8_t *planeA,
                std::uint8_t *planeB)
{
    const std::uint8_t *row = bitmap.row(y);
    const unsigned bits = bitmap.bitsPerPixel();
    for (std::uint32_t x = 0; x < bitmap.width(); ++x) {
        const std::uint32_t index = bits == 8 ? row[x] : readPixel(row, x, bits);
        const auto bit = static_cast<std::uint8_t>(0x80u >> (x % 8));
        if (dots.planeA[index])
            planeA[x / 8] |= bit;
        if (planeB != nullptr && dots.planeB[index])
            planeB[x / 8] |= bit;
    }
}

// ---- files ----

std::vector<std::uint8_t> graphicsLineFile(const BitmapView &bitmap, const DotTable &dots)
{
    const std::size_t planes = dots.twoColour ? 2 : 1;
    const std::size_t recordBytes = kLinePrefixBytes + planes * kLineBytesPerPlane;
    std::vector<std::uint8_t> file = allocateZeroed(std::uint64_t{recordBytes} * bitmap.height());
    std::uint8_t *record = file.data();
    for (std::uint32_t y = bitmap.height(); y-- > 0; record += recordBytes) {
        record[0] = kGroupSeparator;
        record[1] = dots.twoColour ? kTwoColourLine : kMonochromeLine;
        std::uint8_t *planeA = record + kLinePrefixBytes;
        setRowDots(bitmap, dots, y, planeA, dots.twoColour ? planeA + kLineBytesPerPlane : nullptr);
        MaskRealtimeCommands({record, recordBytes});
    }
    return file;
}

std::vector<std::uint8_t> logoFile(const BitmapView &bitmap, const DotTable &dots)
{
    const std::size_t planes = dots.twoColour ? 2 : 1;
    const std::size_t x = (std::size_t{bitmap.width()} + 7) / 8;
    const std::size_t y = (std::size_t{bitmap.height()} + 7) / 8;
    const std::size_t rowBytes = planes * x;
    // The padding rows after the picture's rows stay zero.
    std::vector<std::uint8_t> file = allocateZeroed(kLogoHeaderBytes + std::uint64_t{rowBytes} * 8 * y);
    file[0] = kGroupSeparator;
    file[1] = kLogo;
    file[2] = static_cast<std::uint8_t>(planes);
    file[3] = static_cast<std::uint8_t>(x);
    file[4] = static_cast<std::uint8_t>(y);
    std::uint8_t *row = file.data() + kLogoHeaderBytes;
    for (std::uint32_t stored = bitmap.height(); stored-- > 0; row += rowBytes)
        setRowDots(bitmap, dots, stored, row, dots.twoColour ? row + x : nullptr);
    MaskRealtimeCommands(file);
    return file;
}

using FileMaker = std::vector<std::uint8_t> (*)(const BitmapView &, const DotTable &);
using SizeCheck = bool (*)(const BitmapView &);

bool fitsGraphicsLine(const BitmapView &bitmap)
{
    return bitmap.width() <= kLineDots;
}

bool fitsLogo(const BitmapView &bitmap)
{
    return bitmap.width() <= kLogoLargestSide && bitmap.height() <= kLogoLargestSide;
}

// Checks the input, creates the output, then classifies the colours and
// writes the file. A colour the file cannot carry leaves the output empty.
std::int32_t savePrinterFile(const char *inputPath, const char *outputPath, std::int32_t select,
                             SizeCheck fits, FileMaker make)
{
    return guarded(KVBMP_OUT_OF_MEMORY, [&]() -> std::int32_t {
        BitmapFile input;
        const std::int32_t opened =
            input.open(inputPath, Access::ReadWrite, Sharing::None, BitmapKind::Palette, Changes::Dropped);
        if (opened != KVBMP_DONE)
            return opened;
        // A wider or taller picture would not fit the record's fields.
        if (!fits(input.bitmap()))
            return KVBMP_NOT_USABLE;
        File output = File::createOutput(outputPath, &input.file());
        if (!output.isOpen())
            return KVBMP_OPEN_FAILED;
        DotTable dots;
        if (!classifyColours(input.bitmap(), select, dots))
            return KVBMP_NOT_USABLE;
        const std::vector<std::uint8_t> bytes = make(input.bitmap(), dots);
        const bool written = output.write(bytes.data(), bytes.size()) == bytes.size();
        return output.close() && written ? KVBMP_DONE : KVBMP_WRITE_FAILED;
    });
}

} // namespace

namespace kvbmp {

void MaskRealtimeCommands(std::span<std::uint8_t> bytes)
{
    std::size_t p = 0;
    while (p < bytes.size()) {
        const Record record = recordAt(bytes, p);
        if (record.headerBytes == 0) {
            ++p;
            continue;
        }
        // The window leaves out the record's last data byte, so the pair it
        // makes with the next record's first byte is never examined.
        const std::size_t data = p + record.headerBytes;
        const std::size_t end = data + record.dataBytes;
        if (record.dataBytes > 0)
            maskWindow(bytes, data, end - 1);
        p = end;
    }
}

} // namespace kvbmp

extern "C" {

std::int32_t SaveBMPAsGfx(const char *inputPath, const char *outputPath, std::int32_t secondColour)
{
    return savePrinterFile(inputPath, outputPath, secondColour, fitsGraphicsLine, graphicsLineFile);
}

std::int32_t SaveBMPAsLogo(const char *inputPath, const char *outputPath, std::int32_t secondColour)
{
    return savePrinterFile(inputPath, outputPath, secondColour, fitsLogo, logoFile);
}

} // extern "C"
