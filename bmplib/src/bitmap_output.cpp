/*
 * Builds a new bitmap's headers from the input's headers and an OutputLayout, and writes the file
 * through BufferedOutput. That writer gathers small appends into writes of at most 256 KiB and
 * keeps the first failure, so later writes are skipped and finish() reports it after closing.
 */
#include "bitmap_output.h"

#include <algorithm>

namespace kvbmp {

std::vector<std::uint8_t> headersFor(const BitmapView &input, const OutputLayout &layout)
{
    std::vector<std::uint8_t> headers(static_cast<std::size_t>(layout.pixelOffset()), 0);
    headers[0] = 'B';
    headers[1] = 'M';
    writeLittleEndian32(&headers[field::kFileSize], static_cast<std::uint32_t>(layout.fileSize()));
    writeLittleEndian32(&headers[field::kPixelOffset], static_cast<std::uint32_t>(layout.pixelOffset()));
    const auto source = input.file();
    // The input's information header is copied unchanged, then the fields the layout decides are
    // overwritten.
    std::copy(source.begin() + field::kInfoSize, source.begin() + kHeadersSize,
              headers.begin() + field::kInfoSize);
    writeLittleEndian32(&headers[field::kWidth], static_cast<std::uint32_t>(layout.width));
    writeLittleEndian32(&headers[field::kHeight], static_cast<std::uint32_t>(layout.height));
    writeLittleEndian16(&headers[field::kBitsPerPixel], static_cast<std::uint16_t>(layout.bitsPerPixel));
    writeLittleEndian32(&headers[field::kImageSize], static_cast<std::uint32_t>(layout.imageSize()));
    return headers;
}

namespace {

constexpr std::size_t kWriteSize = 1 << 18;

} // namespace

// The buffer is totalBytes clamped to 1 through 2^18: a 1078-byte file gets a 1078-byte buffer,
// and 0 still gets one byte.
BufferedOutput::BufferedOutput(File &file, std::uint64_t totalBytes)
    : file_(file), buffer_(static_cast<std::size_t>(std::clamp<std::uint64_t>(totalBytes, 1, kWriteSize)))
{}

void BufferedOutput::append(const std::uint8_t *bytes, std::size_t count)
{
    if (failed_)
        return;
    // Pieces at least a buffer long go straight to the file, after the buffered bytes so the order
    // holds.
    if (count >= buffer_.size()) {
        flush();
        failed_ = failed_ || file_.write(bytes, count) != count;
        return;
    }
    if (used_ + count > buffer_.size())
        flush();
    std::copy(bytes, bytes + count, buffer_.begin() + static_cast<std::ptrdiff_t>(used_));
    used_ += count;
}

void BufferedOutput::appendZeros(std::uint64_t count)
{
    while (count > 0 && !failed_) {
        if (used_ == buffer_.size())
            flush();
        const std::size_t piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, buffer_.size() - used_));
        std::fill_n(buffer_.begin() + static_cast<std::ptrdiff_t>(used_), piece, 0);
        used_ += piece;
        count -= piece;
    }
}

void BufferedOutput::flush()
{
    // used_ is reset even after a failure, so later appends do not pile up.
    if (!failed_ && used_ > 0)
        failed_ = file_.write(buffer_.data(), used_) != used_;
    used_ = 0;
}

bool BufferedOutput::finish()
{
    flush();
    // The file is closed even after a failed write; either failure makes the answer false.
    const bool closed = file_.close();
    return !failed_ && closed;
}

} // namespace kvbmp
