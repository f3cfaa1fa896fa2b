// Reduction of a 24-bit picture to an 8-bit one with a palette of at most 250
// colours chosen for that picture: sample, count, merge the rarest colours into
// their nearest neighbours, map every pixel to its nearest remaining colour.
#include "colour_reduction.h"

#include "KvBmp.h"
#include "allocation.h"
#include "bitmap_file.h"
#include "bitmap_output.h"
#include "nearest_colour.h"
#include "result_codes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace kvbmp {

namespace {

constexpr std::size_t kTableGrowth = 10000;
constexpr std::size_t kMostColours = 250;
constexpr unsigned kPaletteEntries = 256;

// The counted colours in the order they were first sampled, with a hash index
// beside them so that finding a colour does not scan the table.
class ColourTable
{
public:
    // Room for the first entries; false when the memory cannot be had.
    bool allocate() { return grow(); }

    // Counts one more pixel of `colour`; false when a new entry needed room
    // that could not be had.
    bool count(Colour colour)
    {
        const std::uint32_t key = colourKey(colour);
        std::size_t slot = slotOf(key);
        while (slots_[slot] != 0) {
            ColourCount &entry = entries_[slots_[slot] - 1];
            if (colourKey(entry.colour) == key) {
                ++entry.count;
                return true;
            }
            slot = (slot + 1) & (slots_.size() - 1);
        }
        if (size_ == entries_.size() && !grow())
            return false;
        entries_[size_] = ColourCount{colour, 0, 1};
        slots_[slot] = static_cast<std::uint32_t>(++size_);
        if (2 * size_ > slots_.size())
            rehash();
        return true;
    }

    std::span<ColourCount> entries() { return {entries_.data(), size_}; }

private:
    std::size_t slotOf(std::uint32_t key) const
    {
        return static_cast<std::size_t>((std::uint64_t{key} * 0x9E3779B97F4A7C15u) >> 40) &
               (slots_.size() - 1);
    }

    bool grow()
    {
        const std::size_t wanted = entries_.size() + kTableGrowth;
        try {
            checkAllocation(std::uint64_t{wanted} * sizeof(ColourCount));
            entries_.resize(wanted); // new entries are zero-filled
            if (slots_.empty())
                slots_.assign(std::size_t{1} << 15, 0);
        } catch (const std::bad_alloc &) {
            return false;
        }
        return true;
    }

    void rehash()
    {
        slots_.assign(2 * slots_.size(), 0);
        for (std::size_t position = 0; position < size_; ++position) {
            std::size_t slot = slotOf(colourKey(entries_[position].colour));
            while (slots_[slot] != 0)
                slot = (slot + 1) & (slots_.size() - 1);
            slots_[slot] = static_cast<std::uint32_t>(position + 1);
        }
    }

    std::vector<ColourCount> entries_;
    std::size_t size_ = 0;
    std::vector<std::uint32_t> slots_; // table position + 1, 0 for a free slot
};

Colour colourOf(const std::uint8_t *pixel)
{
    return {pixel[0], pixel[1], pixel[2]};
}

// Only every step-th row and column is sampled, keeping the samples near 10000.
std::uint64_t samplingStep(const BitmapView &picture)
{
    const auto step = static_cast<std::uint64_t>(
        std::sqrt(static_cast<double>(picture.height()) * static_cast<double>(picture.width()) / 10000.0));
    return step == 0 ? 1 : step;
}

bool sample(const BitmapView &picture, ColourTable &table)
{
    const std::uint64_t step = samplingStep(picture);
    for (std::uint64_t y = 0; y < picture.height(); y += step) {
        const std::uint8_t *row = picture.row(static_cast<std::uint32_t>(y));
        for (std::uint64_t x = 0; x < picture.width(); x += step)
            if (!table.count(colourOf(row + 3 * x)))
                return false;
    }
    return true;
}

// Moves every entry with the smallest count behind the others, by a front
// index and a back index walking towards each other; returns where they met.
std::size_t moveRarestToTail(std::span<ColourCount> table)
{
    std::uint32_t smallest = std::numeric_limits<std::uint32_t>::max();
    for (const ColourCount &entry : table)
        smallest = std::min(smallest, entry.count);
    std::size_t front = 0;
    std::size_t back = table.size() - 1;
    while (front < back) {
        if (table[front].count == smallest)
            std::swap(table[front], table[back--]);
        else
            ++front;
    }
    return front;
}

// Merges the last entry into its nearest neighbour until at most 250 remain;
// the table is put back into count order every tenth of the first size.
std::size_t reduce(std::span<ColourCount> table)
{
    std::size_t size = table.size();
    const std::size_t mergesBetweenSorts = size / 10;
    std::size_t merges = mergesBetweenSorts;
    ShrinkingColourSearch search;
    while (size > kMostColours) {
        if (merges == mergesBetweenSorts) {
            const std::size_t met = moveRarestToTail(table.first(size));
            SortColors(table, 0, static_cast<std::int64_t>(met));
            merges = 0;
            search.rebuild(table, size);
        }
        const ColourCount last = table[size - 1];
        search.removeLast();
        --size;
        table[search.nearest(table, last.colour)].count += last.count;
        ++merges;
    }
    SortColors(table, 0, static_cast<std::int64_t>(size) - 1);
    return size;
}

// Writes the headers, the palette and every row of palette indices.
bool writeOutput(File &output, const BitmapView &picture, const OutputLayout &layout,
                 std::span<const ColourCount> palette)
{
    std::vector<std::uint8_t> headers = headersFor(picture, layout);
    writeLittleEndian32(headers.data() + field::kColoursUsed, 0);
    writeLittleEndian32(headers.data() + field::kImportantColours, 0);
    for (std::size_t index = 0; index < palette.size(); ++index) {
        std::uint8_t *entry = headers.data() + field::kPalette + 4 * index;
        entry[0] = palette[index].colour.blue;
        entry[1] = palette[index].colour.green;
        entry[2] = palette[index].colour.red;
    }
    BufferedOutput writer(output, layout.fileSize());
    writer.append(headers.data(), headers.size());
    PaletteMatcher matcher(palette);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(layout.stride()), 0);
    for (std::uint32_t y = 0; y < picture.height(); ++y) {
        const std::uint8_t *pixel = picture.row(y);
        for (std::uint32_t x = 0; x < picture.width(); ++x, pixel += 3)
            row[x] = matcher.nearest(colourOf(pixel));
        writer.append(row.data(), row.size());
    }
    return writer.finish();
}

std::int32_t convert(const char *inputPath, const char *outputPath)
{
    BitmapFile input;
    const std::int32_t opened =
        input.open(inputPath, Access::ReadWrite, Sharing::None, BitmapKind::TrueColour, Changes::Dropped);
    if (opened != KVBMP_DONE)
        return opened;
    const BitmapView &picture = input.bitmap();
    // Always 1078 for the pixels, wherever the input's start.
    const OutputLayout layout{picture.width(), picture.height(), 8, kPaletteEntries};
    if (!layout.fitsHeader())
        return KVBMP_NOT_USABLE;

    ColourTable table;
    if (!table.allocate() || !sample(picture, table))
        return KVBMP_OUT_OF_MEMORY;
    const std::size_t colours = reduce(table.entries());
    const std::span<const ColourCount> palette = table.entries().first(colours);

    File output = File::createOutput(outputPath, &input.file());
    if (!output.isOpen())
        return KVBMP_CREATE_FAILED;
    return writeOutput(output, picture, layout, palette) ? KVBMP_DONE : KVBMP_WRITE_FAILED;
}

} // namespace

} // namespace kvbmp

using namespace kvbmp;

extern "C" {

std::int32_t Convert24to8Bits(const char *inputPath, const char *outputPath)
{
    return guarded(KVBMP_OUT_OF_MEMORY, [&] { return convert(inputPath, outputPath); });
}

} // extern "C"
