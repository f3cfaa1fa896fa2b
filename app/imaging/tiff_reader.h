// Reader of the scan file: a TIFF of uncompressed 8-bit grey images, one strip
// each, with the check's MICR line in the private tag 65002. Every offset,
// count and size is checked against the file before a byte is read; what the
// reader cannot read is reported as an error line and never guessed at.
#pragma once

#include "status_list.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::imaging {

inline constexpr std::string_view readerModule = "modTiff";

// The largest directory the reader takes: the entries that fit the 2049-byte
// block in which the scan file's directories have always been read.
inline constexpr std::uint32_t maxDirectoryEntries = 170;

enum class ByteOrder { BigEndian, LittleEndian };

struct TiffEntry
{
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint32_t count = 0;
    std::uint32_t position = 0; // of the entry's first byte in the file
};

struct TiffDirectory
{
    std::uint32_t offset = 0;
    std::vector<TiffEntry> entries;
    std::uint32_t nextOffsetPosition = 0;
};

// The MICR text's place: its offset (or the entry's own value bytes when the
// text is 4 bytes or shorter) and its count, the terminating NUL included.
struct MicrTag
{
    std::uint32_t position = 0;
    std::uint32_t count = 0;
};

// What one directory says about its image. Tags that are absent stay empty.
struct TiffImageTags
{
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> length;
    std::optional<std::uint32_t> stripOffset;
    std::uint32_t stripCount = 1;
    std::optional<std::uint32_t> stripByteCount;
    std::optional<std::uint32_t> compression;
    std::optional<std::uint32_t> bitsPerSample;
    std::optional<std::uint32_t> samplesPerPixel;
    std::optional<std::uint32_t> photometric;
    std::optional<std::uint32_t> fillOrder;
    bool tiled = false;
    std::optional<MicrTag> micr;
};

class TiffReader
{
public:
    TiffReader(std::string_view file, StatusList &status) : file_(file), status_(status) {}

    // Checks the byte-order mark ("MM" or "II") and the number 42 after it.
    bool ProcessHeader();

    // The directory offset stored at position; nothing (reported) when it
    // cannot be read or is 2^31 or more.
    std::optional<std::uint32_t> CalcEntriesOffset(std::uint32_t position);

    // The directory at offset, its entries and its next-offset field inside
    // the file, or nothing (reported).
    std::optional<TiffDirectory> ProcessEntries(std::uint32_t offset);

    // The tags of a directory that describe its image.
    TiffImageTags GetValues(const TiffDirectory &directory);

    // The image's width x length grey bytes, or nothing (reported) when the
    // strip does not lie inside the file.
    std::optional<std::string_view> pixels(const TiffImageTags &tags, int imageNumber);

    // The MICR text without its NUL, or nothing when it lies outside the file.
    std::optional<std::string> micrText(const MicrTag &micr) const;

    std::string_view file() const { return file_; }

private:
    std::uint16_t number16(std::uint32_t position) const;
    std::uint32_t number32(std::uint32_t position) const;
    bool holds(std::uint64_t offset, std::uint64_t size) const { return offset + size <= file_.size(); }
    std::optional<std::uint32_t> CalcValue(const TiffEntry &entry);
    std::uint32_t rawValue(const TiffEntry &entry) const;

    std::string_view file_;
    StatusList &status_;
    ByteOrder order_ = ByteOrder::BigEndian;
};

// Why the image of these tags cannot be read as uncompressed 8-bit grey in
// one strip; nothing when it can. Size and strip must be given; other absent
// tags take the scan file's values.
std::optional<std::string> unsupportedImage(const TiffImageTags &tags);

} // namespace zel::imaging
