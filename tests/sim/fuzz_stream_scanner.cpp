// The command scanner takes the bytes as they come: fed in any pieces it must
// give what it gives for the whole stream, lose no byte when lenient, and
// stop at the same byte when strict. Its listing must read back to the bytes.
#include "sim/command_grammar.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using zel::sim::CommandScanner;
using zel::sim::ScannedItem;

// Adjacent text items joined, so that pieces that cut a text run compare equal.
std::vector<ScannedItem> joinText(const std::vector<ScannedItem> &items)
{
    std::vector<ScannedItem> out;
    for (const ScannedItem &item : items) {
        if (!out.empty() && item.kind == ScannedItem::Kind::Text &&
            out.back().kind == ScannedItem::Kind::Text)
            out.back().bytes += item.bytes;
        else
            out.push_back(item);
    }
    return out;
}

std::vector<ScannedItem> scanInPieces(std::string_view data, CommandScanner::Mode mode, std::uint8_t seed)
{
    CommandScanner scanner(mode);
    std::vector<ScannedItem> items;
    std::size_t position = 0;
    unsigned step = seed;
    while (position < data.size()) {
        step = step * 1103515245u + 12345u;
        const std::size_t length = std::min<std::size_t>(data.size() - position, 1 + (step >> 16) % 7);
        for (ScannedItem &item : scanner.feed(data.substr(position, length)))
            items.push_back(std::move(item));
        position += length;
    }
    for (ScannedItem &item : scanner.finish())
        items.push_back(std::move(item));
    return joinText(items);
}

void require(bool condition, const char *property)
{
    if (condition)
        return;
    std::fprintf(stderr, "fuzz_stream_scanner: %s\n", property);
    std::abort();
}

bool sameItems(const std::vector<ScannedItem> &a, const std::vector<ScannedItem> &b)
{
    if (a.size() != b.size())
        return false;
    // An error is the same error when it names the same byte; the bytes after
    // it that the message quotes depend on how far the pieces reached.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].offset != b[i].offset ||
            (a[i].kind != ScannedItem::Kind::Error && (a[i].bytes != b[i].bytes || a[i].entry != b[i].entry)))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t seed = data[0];
    const std::string_view stream(reinterpret_cast<const char *>(data + 1), size - 1);

    const auto lenient = joinText(zel::sim::scanStream(stream, CommandScanner::Mode::Lenient));
    std::string joined;
    for (const ScannedItem &item : lenient) {
        require(item.kind != ScannedItem::Kind::Error, "a lenient scan reports no error");
        require(item.offset == joined.size(), "lenient items follow each other without a gap");
        joined += item.bytes;
    }
    require(joined == stream, "a lenient scan keeps every byte");
    require(sameItems(lenient, scanInPieces(stream, CommandScanner::Mode::Lenient, seed)),
            "a lenient scan in pieces gives the items of the whole");

    const auto strict = joinText(zel::sim::scanStream(stream, CommandScanner::Mode::Strict));
    require(sameItems(strict, scanInPieces(stream, CommandScanner::Mode::Strict, seed)),
            "a strict scan in pieces gives the items of the whole");

    require(zel::sim::parseBytes(zel::sim::formatStream(stream)) == stream,
            "the listing reads back to the bytes");
    return 0;
}
