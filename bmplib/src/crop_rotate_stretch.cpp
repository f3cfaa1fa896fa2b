// Cropping a 24-bit picture to its content with margins, quarter turns and
// stretching of palette pictures, and copying any file.
#include "crop_rotate_stretch.h"

#include "KvBmp.h"
#include "allocation.h"
#include "bitmap_file.h"
#include "bitmap_output.h"
#include "result_codes.h"

#include <algorithm>
#include <iterator>
#include <optional>

using namespace kvbmp;

namespace {

// Rows of a rotated picture are gathered in bands of about this many bytes,
// so the input is read along its rows while the band stays in the cache.
constexpr std::uint64_t kBandBytes = 1 << 20;

// The scaler tables the source columns of this many output columns at a
// time; a multiple of 8, so every band starts on a byte of a 1- or 4-bit row.
constexpr std::uint32_t kScaledBandColumns = 1 << 16;

// SaveBMP copies in pieces of this size.
constexpr std::uint64_t kCopyPieceBytes = 10000;

// Height of a margin bitmap: its rows come in whole groups of 16.
constexpr std::uint64_t kRowGroup = 16;

// Copies the input's palette, 4 bytes per entry, from offset 54 of the input file to offset 54 of
// `headers`: 8 bytes for 1 bit, 64 for 4 bits, 1024 for 8 bits, nothing for 24 bits. `headers`
// must already reach past the palette.
void copyPalette(const BitmapView &input, std::vector<std::uint8_t> &headers)
{
    const auto source = input.file();
    const std::size_t bytes = 4 * std::size_t{input.paletteSize()};
    std::copy_n(source.begin() + field::kPalette, bytes, headers.begin() + field::kPalette);
}

// Creates the output (`notCreated` when that fails), then writes the headers
// and the rows `writeRows` appends: KVBMP_DONE or KVBMP_WRITE_FAILED.
template <typename RowWriter>
std::int32_t writeBitmap(const char *outputPath, BitmapFile &input, std::int32_t notCreated,
                         const std::vector<std::uint8_t> &headers, const OutputLayout &layout,
                         RowWriter writeRows)
{
    File output = File::createOutput(outputPath, &input.file());
    if (!output.isOpen())
        return notCreated;
    // The writer is told the whole file size up front, and `writeRows` must append exactly the
    // pixel bytes the layout describes.
    BufferedOutput writer(output, layout.fileSize());
    writer.append(headers.data(), headers.size());
    writeRows(writer);
    // Only finish() reports whether the writes worked, so a failed append shows up here as
    // KVBMP_WRITE_FAILED rather than inside `writeRows`.
    return writer.finish() ? KVBMP_DONE : KVBMP_WRITE_FAILED;
}

// The smallest rectangle holding every pixel that is not white; columns and
// rows inclusive, rows in stored order.
struct Box
{
    std::uint32_t left;
    std::uint32_t right;
    std::uint32_t bottom;
    std::uint32_t top;
    // Widening to 64 bits keeps right - left + 1 exact even for a full-width box, e.g. left 2,
    // right 5 gives 4.
    std::uint64_t width() const { return std::uint64_t{right} - left + 1; }
    std::uint64_t height() const { return std::uint64_t{top} - bottom + 1; }
};

// Scans every row once. The first and last bytes that are not 0xFF give the outermost columns of
// that row, because any byte of a pixel other than 0xFF makes it non-white. Rows are visited
// bottom-up, so the first row with content fixes `bottom` and each later one moves `top`. Returns
// no box for an all-white picture.
std::optional<Box> nonWhiteBox(const BitmapView &picture)
{
    std::optional<Box> box;
    // Only the pixel bytes are searched; the row padding is left out.
    const std::size_t rowBytes = 3 * std::size_t{picture.width()};
    const auto notWhite = [](std::uint8_t byte) { return byte != 0xFF; };
    for (std::uint32_t y = 0; y < picture.height(); ++y) {
        const std::uint8_t *row = picture.row(y);
        const std::uint8_t *end = row + rowBytes;
        const std::uint8_t *first = std::find_if(row, end, notWhite);
        if (first == end)
            continue;
        // Searches backwards from the row end and stops at `first`, so `last` is at least `first`
        // and the found byte lies between them. base() - 1 turns the reverse position back into a
        // pointer to that byte.
        const std::uint8_t *last =
            std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first), notWhite)
                .base() -
            1;
        // Byte offset / 3 is the pixel column. Example: a first non-white byte at offset 7 lies in
        // column 2.
        const auto firstColumn = static_cast<std::uint32_t>((first - row) / 3);
        const auto lastColumn = static_cast<std::uint32_t>((last - row) / 3);
        if (!box) {
            box = Box{firstColumn, lastColumn, y, y};
            continue;
        }
        box->left = std::min(box->left, firstColumn);
        box->right = std::max(box->right, lastColumn);
        box->top = y;
    }
    return box;
}

// True only when all three bytes of pixel x are 0xFF.
bool isWhite(const std::uint8_t *row, std::uint64_t x)
{
    const std::uint8_t *at = row + 3 * x;
    return at[0] == 0xFF && at[1] == 0xFF && at[2] == 0xFF;
}

std::int32_t makeMarginBitmap(const char *inputPath, const char *outputPath, std::uint32_t top,
                              std::uint32_t bottom, std::uint32_t left, std::uint32_t right)
{
    BitmapFile input;
    if (const std::int32_t opened =
            input.open(inputPath, Access::ReadOnly, Sharing::None, BitmapKind::TrueColour, Changes::Dropped);
        opened != KVBMP_DONE)
        return opened;
    const BitmapView &picture = input.bitmap();
    const std::optional<Box> box = nonWhiteBox(picture);
    if (!box)
        return KVBMP_NOT_USABLE;

    // Example: top 5, a box 20 rows high and bottom 5 make 30 rows, which rounds up to 32 for the
    // layout.
    const std::uint64_t height = std::uint64_t{top} + box->height() + bottom;
    OutputLayout layout;
    layout.width = std::uint64_t{left} + box->width() + right;
    // Rounding up to a whole group of 16 adds blank rows. They are written with the bottom margin,
    // so the extra rows sit below the picture.
    layout.height = (height + kRowGroup - 1) / kRowGroup * kRowGroup;
    layout.bitsPerPixel = 8;
    layout.paletteEntries = 256;
    if (!layout.fitsHeader())
        return KVBMP_OUT_OF_RANGE;
    const std::uint64_t stride = layout.stride();
    // One row buffer is reused for every content row. Its left and right margins and its padding
    // are never written, so they stay 0, which is palette index 0, white.
    std::vector<std::uint8_t> row = allocateZeroed(stride);
    std::vector<std::uint8_t> headers = headersFor(picture, layout);
    writeLittleEndian32(&headers[field::kColoursUsed], 0);
    writeLittleEndian32(&headers[field::kImportantColours], 0);
    // Entry 0 white; every other entry stays 0, 0, 0, so index 1 is black.
    std::fill_n(headers.begin() + field::kPalette, 3, 0xFF);

    return writeBitmap(outputPath, input, KVBMP_CREATE_FAILED, headers, layout, [&](BufferedOutput &writer) {
        // Rows are stored bottom-up, so the bottom margin plus the rounding rows come first. In
        // the example that is 32 - 20 - 5 = 7 zero rows, then the box rows from `bottom` to `top`,
        // then `top` zero rows.
        writer.appendZeros((layout.height - box->height() - top) * stride);
        for (std::uint32_t y = box->bottom; y <= box->top; ++y) {
            const std::uint8_t *source = picture.row(y);
            // Each pixel of the box becomes index 0 when white and index 1 (black) otherwise,
            // shifted right by `left` columns.
            for (std::uint64_t column = 0; column < box->width(); ++column)
                row[left + column] = isWhite(source, box->left + column) ? 0 : 1;
            writer.append(row.data(), row.size());
        }
        writer.appendZeros(std::uint64_t{top} * stride);
    });
}

// rotate() accepts only these two values for `direction`; anything else is KVBMP_OUT_OF_RANGE.
enum Direction : std::uint32_t { kCounterClockwise = 1, kClockwise = 2 };

// Output rows first .. first + rows - 1 of the turned picture. Output row r,
// pixel k is input (column r, row height - 1 - k) counter-clockwise and input
// (column width - 1 - r, row k) clockwise.
void fillRotatedBand(const BitmapView &picture, std::uint32_t direction, std::uint64_t first,
                     std::uint64_t rows, std::uint64_t stride, std::uint8_t *band)
{
    // The outer loop walks the input rows, so each input row is read once per band. Each input row
    // supplies pixel k of every band row. Example, counter-clockwise with height 2: output row 0,
    // pixel 0 comes from column 0 of stored row 1.
    const bool clockwise = direction == kClockwise;
    const unsigned bits = picture.bitsPerPixel();
    for (std::uint32_t k = 0; k < picture.height(); ++k) {
        const std::uint8_t *source = picture.row(clockwise ? k : picture.height() - 1 - k);
        for (std::uint64_t b = 0; b < rows; ++b) {
            const std::uint64_t column = clockwise ? picture.width() - 1 - (first + b) : first + b;
            std::uint8_t *target = band + b * stride;
            // For 8 bits a pixel is one byte and is copied directly. For 1 and 4 bits it is copied
            // through readPixel and writePixel, which keep the neighbouring pixels in the shared
            // byte.
            if (bits == 8)
                target[k] = source[column];
            else
                writePixel(target, k, bits, readPixel(source, column, bits));
        }
    }
}

std::int32_t rotate(const char *inputPath, const char *outputPath, std::uint32_t direction)
{
    BitmapFile input;
    if (const std::int32_t opened =
            input.open(inputPath, Access::ReadOnly, Sharing::None, BitmapKind::Palette, Changes::Dropped);
        opened != KVBMP_DONE)
        return opened;
    // The direction is checked only after the input opened, so an unusable file is reported ahead
    // of a bad direction.
    if (direction != kCounterClockwise && direction != kClockwise)
        return KVBMP_OUT_OF_RANGE;
    const BitmapView &picture = input.bitmap();
    OutputLayout layout;
    // A quarter turn swaps the dimensions; depth and palette size stay as in the input.
    layout.width = picture.height();
    layout.height = picture.width();
    layout.bitsPerPixel = picture.bitsPerPixel();
    layout.paletteEntries = picture.paletteSize();
    if (!layout.fitsHeader())
        return KVBMP_OUT_OF_RANGE;
    const std::uint64_t stride = layout.stride();
    // Example: a stride of 4000 bytes gives 262 rows per band. A stride above the band size still
    // gives one row, and a band never exceeds the output height.
    const std::uint64_t bandRows = std::clamp<std::uint64_t>(kBandBytes / stride, 1, layout.height);
    std::vector<std::uint8_t> band = allocateZeroed(bandRows * stride);
    std::vector<std::uint8_t> headers = headersFor(picture, layout);
    // The 4 reserved header bytes at offset 6 are carried over from the input unchanged.
    std::copy_n(picture.file().begin() + field::kReserved, 4, headers.begin() + field::kReserved);
    copyPalette(picture, headers);

    return writeBitmap(outputPath, input, KVBMP_OPEN_FAILED, headers, layout, [&](BufferedOutput &writer) {
        // The last band may be shorter; `rows` limits both the fill and the bytes written.
        for (std::uint64_t first = 0; first < layout.height; first += bandRows) {
            const std::uint64_t rows = std::min(bandRows, layout.height - first);
            fillRotatedBand(picture, direction, first, rows, stride, band.data());
            writer.append(band.data(), static_cast<std::size_t>(rows * stride));
        }
    });
}

std::int32_t stretch(std::uint32_t newWidth, const char *outputPath, const char *inputPath)
{
    BitmapFile input;
    if (const std::int32_t opened =
            input.open(inputPath, Access::ReadWrite, Sharing::None, BitmapKind::Palette, Changes::Dropped);
        opened != KVBMP_DONE)
        return opened;
    const BitmapView &picture = input.bitmap();
    // A new width of 0 keeps the input width. The height follows the width ratio and is truncated.
    // Example: 100 x 50 stretched to 300 gives 150 rows.
    const std::uint32_t width = newWidth == 0 ? picture.width() : newWidth;
    const double height = static_cast<double>(width) / picture.width() * picture.height();
    // The height is checked as a double before the conversion, so too large a ratio is refused
    // instead of being converted out of range.
    if (height >= 0x80000000u)
        return KVBMP_OUT_OF_RANGE;
    OutputLayout layout;
    layout.width = width;
    layout.height = static_cast<std::uint64_t>(height);
    layout.bitsPerPixel = picture.bitsPerPixel();
    layout.paletteEntries = picture.paletteSize();
    if (!layout.fitsHeader())
        return KVBMP_OUT_OF_RANGE;
    // At least one byte, so a picture of height 0 still has a buffer to fill.
    std::vector<std::uint8_t> pixels = allocateZeroed(std::max<std::uint64_t>(layout.imageSize(), 1));
    // Passes row 0 as the start of all stored rows, which lie one stride apart in the file.
    if (const std::int32_t scaled =
            ScaleBitmapBits(picture.width(), picture.height(), picture.bitsPerPixel(), picture.row(0), width,
                            static_cast<std::uint32_t>(layout.height), pixels.data());
        scaled != KVBMP_DONE)
        return scaled;
    std::vector<std::uint8_t> headers = headersFor(picture, layout);
    // Unlike the other outputs, the colours-used field is set to the full palette size.
    writeLittleEndian32(&headers[field::kColoursUsed], picture.paletteSize());
    writeLittleEndian32(&headers[field::kImportantColours], 0);
    copyPalette(picture, headers);

    return writeBitmap(outputPath, input, KVBMP_CREATE_FAILED, headers, layout, [&](BufferedOutput &writer) {
        writer.append(pixels.data(), static_cast<std::size_t>(layout.imageSize()));
    });
}

std::int32_t copyFile(const char *inputPath, const char *outputPath)
{
    // Copies raw bytes without checking them for a bitmap, in pieces of 10000 bytes until a read
    // returns 0.
    File input = File::openExisting(inputPath, Access::ReadOnly, Sharing::None);
    if (!input.isOpen())
        return KVBMP_OPEN_FAILED;
    File output = File::createOutput(outputPath, &input);
    if (!output.isOpen())
        return KVBMP_OPEN_FAILED;
    std::vector<std::uint8_t> piece = allocateZeroed(kCopyPieceBytes);
    for (;;) {
        const std::int64_t got = readUpTo(input.descriptor(), piece.data(), piece.size());
        // A failed read is reported as KVBMP_WRITE_FAILED, like a short write.
        if (got < 0)
            return KVBMP_WRITE_FAILED;
        if (got == 0)
            break;
        if (output.write(piece.data(), static_cast<std::size_t>(got)) != static_cast<std::size_t>(got))
            return KVBMP_WRITE_FAILED;
    }
    // A failure to close the output also counts as a write failure.
    return output.close() ? KVBMP_DONE : KVBMP_WRITE_FAILED;
}

} // namespace

namespace kvbmp {

std::int32_t ScaleBitmapBits(std::uint32_t inputWidth, std::uint32_t inputHeight, unsigned bitsPerPixel,
                             const std::uint8_t *input, std::uint32_t newWidth, std::uint32_t newHeight,
                             std::uint8_t *output)
{
    // A null buffer is refused first, then zero sizes. A height of 0 returns KVBMP_DONE having
    // written nothing.
    if (input == nullptr || output == nullptr)
        return KVBMP_NO_PIXEL_BUFFER;
    if (newWidth == 0 || inputWidth == 0 || inputHeight == 0)
        return KVBMP_OUT_OF_RANGE;
    if (newHeight == 0)
        return KVBMP_DONE;
    // One ratio, taken from the widths, maps both the columns and the rows.
    const double ratio = static_cast<double>(newWidth) / inputWidth;
    const std::uint64_t inputStride = rowStride(inputWidth, bitsPerPixel);
    const std::uint64_t outputStride = rowStride(newWidth, bitsPerPixel);
    // Rounding of the ratio must never reach past the last column or row.
    const auto source = [ratio](std::uint64_t at, std::uint32_t count) {
        // Output position `at` maps to truncated at / ratio, clamped to the last index. Example: 4
        // columns to 10, ratio 2.5: column 9 gives 3.6, so source column 3.
        return std::min<std::uint64_t>(static_cast<std::uint64_t>(static_cast<double>(at) / ratio),
                                       count - 1);
    };
    // The source columns are tabled for one band of output columns at a
    // time, so the table stays small however wide the output.
    std::vector<std::uint32_t> columns(std::min(newWidth, kScaledBandColumns));
    // Each band of at most 65536 output columns is done over all rows before the next band starts.
    for (std::uint64_t first = 0; first < newWidth; first += kScaledBandColumns) {
        const auto count =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(kScaledBandColumns, newWidth - first));
        for (std::uint32_t j = 0; j < count; ++j)
            columns[j] = static_cast<std::uint32_t>(source(first + j, inputWidth));
        // Bytes covered by this band. Example: 4 bits, first 65536, count 3 gives bytes 32768 up
        // to, but not including, 32770.
        const std::uint64_t firstByte = first * bitsPerPixel / 8;
        const std::uint64_t endByte = ((first + count) * bitsPerPixel + 7) / 8;
        // These are reset for every band, so a copied row always comes from a row already filled
        // in this band.
        const std::uint8_t *previousSource = nullptr;
        const std::uint8_t *previousTarget = nullptr;
        for (std::uint32_t i = 0; i < newHeight; ++i) {
            const std::uint8_t *sourceRow = input + source(i, inputHeight) * inputStride;
            std::uint8_t *target = output + std::uint64_t{i} * outputStride;
            // Growing repeats source rows: the band made last time is the same.
            if (sourceRow == previousSource) {
                // Copies only the band's bytes of the earlier output row; the other columns of the
                // target row are filled by other bands.
                std::copy(previousTarget + firstByte, previousTarget + endByte, target + firstByte);
                continue;
            }
            if (bitsPerPixel == 8) {
                for (std::uint32_t j = 0; j < count; ++j)
                    target[first + j] = sourceRow[columns[j]];
            } else {
                for (std::uint32_t j = 0; j < count; ++j)
                    writePixel(target, first + j, bitsPerPixel,
                               readPixel(sourceRow, columns[j], bitsPerPixel));
            }
            previousSource = sourceRow;
            previousTarget = target;
        }
    }
    return KVBMP_DONE;
}

} // namespace kvbmp

extern "C" {

// Each C entry point runs its work through guarded(), with KVBMP_OUT_OF_MEMORY as the fallback
// result.
std::int32_t MakeMMBitmap(const char *inputPath, const char *outputPath, std::uint32_t topMargin,
                          std::uint32_t bottomMargin, std::uint32_t leftMargin, std::uint32_t rightMargin)
{
    return guarded(KVBMP_OUT_OF_MEMORY, [&] {
        return makeMarginBitmap(inputPath, outputPath, topMargin, bottomMargin, leftMargin, rightMargin);
    });
}

std::int32_t RotateBitmap(const char *inputPath, const char *outputPath, std::uint32_t direction)
{
    return guarded(KVBMP_OUT_OF_MEMORY, [&] { return rotate(inputPath, outputPath, direction); });
}

std::int32_t SaveBMP(const char *inputPath, const char *outputPath)
{
    return guarded(KVBMP_OUT_OF_MEMORY, [&] { return copyFile(inputPath, outputPath); });
}

// Takes the output path before the input path, the reverse of the other entry points.
std::int32_t StretchBitmap(std::uint32_t newWidth, const char *outputPath, const char *inputPath)
{
    return guarded(KVBMP_OUT_OF_MEMORY, [&] { return stretch(newWidth, outputPath, inputPath); });
}

} // extern "C"
