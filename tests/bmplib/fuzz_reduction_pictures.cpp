// Fuzz target: the bytes describe a well-formed 24-bit picture (size, gap
// before the pixels, a pool of colours and which pixel shows which), so every
// run reaches the sampling, the merges and the mapping.
#include "reduction_checks.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::size_t kLongestInput = 64 * 1024;

// Reads bytes in turn, repeating them once they run out.
class Reader
{
public:
    Reader(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t next() { return size_ == 0 ? 0 : data_[at_++ % size_]; }
    std::uint32_t next16() { return next() | std::uint32_t{next()} << 8; }

private:
    const std::uint8_t *data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

void put32(reduction_checks::Bytes &bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

reduction_checks::Bytes picture(Reader &reader)
{
    const std::uint32_t width = 1 + reader.next() % 220;
    const std::uint32_t height = 1 + reader.next() % 220;
    const std::uint32_t gaps[] = {0, 1024, 3, 0};
    const std::uint32_t gap = gaps[reader.next() % 4];
    const std::uint32_t poolSize = 1 + reader.next16() % 1024;
    std::vector<std::uint8_t> pool(3 * poolSize);
    for (auto &level : pool)
        level = reader.next();
    const std::size_t stride = (3 * std::size_t{width} + 3) / 4 * 4;
    const std::uint32_t offset = 54 + gap;
    reduction_checks::Bytes bytes(offset + stride * height, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(bytes, 2, static_cast<std::uint32_t>(bytes.size()));
    put32(bytes, 10, offset);
    put32(bytes, 14, 40);
    put32(bytes, 18, width);
    put32(bytes, 22, height);
    bytes[26] = 1;
    bytes[28] = 24;
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::size_t colour = 3 * (reader.next16() % poolSize);
            std::uint8_t *pixel = bytes.data() + offset + y * stride + 3 * x;
            pixel[0] = pool[colour];
            pixel[1] = pool[colour + 1];
            pixel[2] = pool[colour + 2];
        }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > kLongestInput)
        return 0;
    Reader reader(data, size);
    reduction_checks::convertAndCheck(picture(reader));
    return 0;
}
