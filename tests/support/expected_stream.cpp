/*
 * Reads a line-based notation of expected printer output into blocks and compares real output
 * against them. W makes a block that must match one write exactly, S makes a stretch that may span
 * several writes, + extends the last block, INCLUDE reads another file into the same stream, and #
 * starts a comment. Byte text is parsed by sim::parseBytes with the caller's variables.
 * compareWrites checks block by block against the separate writes, while compareStream checks the
 * joined bytes; each reports the source line and the first differing byte.
 */
#include "expected_stream.h"

#include "sim/command_grammar.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace zel::test {
namespace {

// A top file is read at depth 0, so the seventeenth nested INCLUDE is refused; this also stops a
// file that includes itself.
constexpr int maximumIncludeDepth = 16;

std::string readFile(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw ExpectedStreamError("cannot read " + file.string());
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string_view trimmed(std::string_view text)
{
    // A line of nothing but spaces, tabs or carriage returns comes back empty and is skipped like
    // a blank line.
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

class Reader
{
public:
    Reader(const sim::NotationVariables &variables, ExpectedStream &out) : variables_(variables), out_(out) {}

    void read(std::string_view text, const std::filesystem::path &folder, const std::string &sourceName,
              int depth)
    {
        if (depth > maximumIncludeDepth)
            throw ExpectedStreamError(sourceName + ": INCLUDE nested too deep");
        int lineNumber = 0;
        while (!text.empty()) {
            const std::size_t end = text.find('\n');
            const std::string_view line = trimmed(text.substr(0, end));
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            ++lineNumber;
            // Each file numbers its own lines, so a source reads as the file name, a colon, and
            // the line within that file.
            const std::string source = sourceName + ":" + std::to_string(lineNumber);
            try {
                readLine(line, folder, source, depth);
            } catch (const sim::NotationError &error) {
                throw ExpectedStreamError(source + ": " + error.what());
            }
        }
    }

private:
    void readLine(std::string_view line, const std::filesystem::path &folder, const std::string &source,
                  int depth)
    {
        if (line.empty() || line.front() == '#') {
            return;
        }
        const std::size_t space = line.find_first_of(" \t");
        const std::string_view keyword = line.substr(0, space);
        const std::string_view rest =
            space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        if (keyword == "W") {
            out_.blocks.push_back(
                ExpectedBlock{ExpectedBlock::Kind::Write, sim::parseBytes(rest, variables_), source});
            // A W line ends a run of S lines, so an S after it starts a new stretch.
            lastWasStretch_ = false;
        } else if (keyword == "S") {
            Bytes bytes = sim::parseBytes(rest, variables_);
            // Consecutive S lines merge into one stretch: "S 01" followed by "S 02 03" gives a
            // single stretch of three bytes. Blank lines, comments and INCLUDE lines leave the
            // flag alone, so they do not split a run.
            if (lastWasStretch_)
                out_.blocks.back().bytes += bytes;
            else
                out_.blocks.push_back(ExpectedBlock{ExpectedBlock::Kind::Stretch, std::move(bytes), source});
            lastWasStretch_ = true;
        } else if (keyword == "+") {
            if (out_.blocks.empty())
                throw ExpectedStreamError(source +
                                          ": '+' continues a W or S line, and there is none before it");
            // Extends the last block, W or S, without changing lastWasStretch_.
            out_.blocks.back().bytes += sim::parseBytes(rest, variables_);
        } else if (keyword == "INCLUDE") {
            // The path is relative to the folder of the file being read, and the included file's
            // own folder becomes the base for its includes.
            const std::filesystem::path file = folder / std::string(trimmed(rest));
            read(readFile(file), file.parent_path(), file.filename().string(), depth + 1);
        } else {
            throw ExpectedStreamError(source + ": a line begins with W, S, +, INCLUDE or #, not '" +
                                      std::string(keyword) + "'");
        }
    }

    const sim::NotationVariables &variables_;
    ExpectedStream &out_;
    bool lastWasStretch_ = false;
};

// Bytes around a position, in the notation, for a report.
std::string around(std::string_view bytes, std::size_t at)
{
    constexpr std::size_t before = 12;
    constexpr std::size_t after = 20;
    // The report shows up to 12 bytes before the difference and 20 from it, with "..." marking
    // each side that was cut.
    const std::size_t first = at > before ? at - before : 0;
    const std::size_t last = std::min(bytes.size(), at + after);
    std::string out = first > 0 ? "... " : "";
    out += sim::formatStream(bytes.substr(first, last - first));
    if (last < bytes.size())
        out += " ...";
    return out.empty() ? "(nothing)" : out;
}

std::size_t firstDifference(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    std::size_t i = 0;
    // If one string is a prefix of the other, the result is the shorter length, which points at
    // the first missing or extra byte.
    while (i < common && a[i] == b[i])
        ++i;
    return i;
}

std::string difference(std::string_view expected, std::string_view actual)
{
    const std::size_t at = firstDifference(expected, actual);
    return "first difference at byte " + std::to_string(at) + " (expected " +
           std::to_string(expected.size()) + " bytes, got " + std::to_string(actual.size()) +
           ")\n  expected: " + around(expected, at) + "\n  actual:   " + around(actual, at);
}

StreamComparison mismatch(std::string report)
{
    return StreamComparison{false, std::move(report)};
}

} // namespace

Bytes ExpectedStream::bytes() const
{
    // Joins every block regardless of kind, which is what compareStream and the byte counts in
    // tests rely on.
    Bytes all;
    for (const ExpectedBlock &block : blocks)
        all += block.bytes;
    return all;
}

ExpectedStream parseExpectedStream(std::string_view text, const sim::NotationVariables &variables,
                                   const std::filesystem::path &includeFolder, const std::string &sourceName)
{
    ExpectedStream stream;
    Reader(variables, stream).read(text, includeFolder, sourceName, 0);
    return stream;
}

ExpectedStream loadExpectedStream(const std::filesystem::path &file, const sim::NotationVariables &variables)
{
    return parseExpectedStream(readFile(file), variables, file.parent_path(), file.filename().string());
}

StreamComparison compareWrites(const ExpectedStream &expected, const std::vector<Bytes> &writes)
{
    std::size_t next = 0;
    for (const ExpectedBlock &block : expected.blocks) {
        if (block.kind == ExpectedBlock::Kind::Write) {
            if (next >= writes.size())
                return mismatch(block.source + ": write " + std::to_string(next + 1) +
                                " is missing; expected: " + around(block.bytes, 0));
            if (writes[next] != block.bytes)
                return mismatch(block.source + ": write " + std::to_string(next + 1) + " differs, " +
                                difference(block.bytes, writes[next]));
            ++next;
            continue;
        }
        const std::size_t first = next;
        Bytes joined;
        // Writes are taken whole until their joined length reaches the stretch length; for a
        // 5-byte stretch, writes of 2, 2 and 3 bytes join to 7 and fail, so write boundaries must
        // fall on the stretch's end. An empty stretch takes no writes.
        while (joined.size() < block.bytes.size() && next < writes.size())
            joined += writes[next++];
        if (joined != block.bytes)
            return mismatch(block.source + ": writes " + std::to_string(first + 1) + " to " +
                            std::to_string(next) + " do not make up the stretch, " +
                            difference(block.bytes, joined));
    }
    // Writes left over after the last block are a mismatch, so the expected stream must account
    // for every write.
    if (next < writes.size())
        return mismatch("write " + std::to_string(next + 1) + " of " + std::to_string(writes.size()) +
                        " was not expected: " + around(writes[next], 0));
    return StreamComparison{true, {}};
}

StreamComparison compareStream(const ExpectedStream &expected, std::string_view stream)
{
    const Bytes all = expected.bytes();
    if (all == stream)
        return StreamComparison{true, {}};
    const std::size_t at = firstDifference(all, stream);
    std::string source = "after the last block";
    std::size_t offset = 0;
    // Finds the block holding the first difference: with blocks of 3 and 4 bytes, a difference at
    // byte 5 lies in the second block, since 5 < 3 + 4. A difference at or past the end of all
    // blocks keeps "after the last block".
    for (const ExpectedBlock &block : expected.blocks) {
        if (at < offset + block.bytes.size()) {
            source = block.source;
            break;
        }
        offset += block.bytes.size();
    }
    return mismatch(source + ": the stream differs, " + difference(all, stream));
}

} // namespace zel::test
