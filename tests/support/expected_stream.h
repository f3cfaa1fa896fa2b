// Expected streams written by hand, and their comparison with what a job sent.
// The notation is described in README.md beside this file.
#pragma once

#include "sim/byte_notation.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zel::test {

using Bytes = std::string;

class ExpectedStreamError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct ExpectedBlock
{
    enum class Kind {
        Write,   // exactly one write
        Stretch, // a whole number of consecutive writes, split as they come
    };
    Kind kind = Kind::Write;
    Bytes bytes;
    std::string source; // "file:line" of its first line
};

struct ExpectedStream
{
    std::vector<ExpectedBlock> blocks;

    // All bytes, for links that do not show write boundaries.
    Bytes bytes() const;
};

// Reads the notation. INCLUDE names are taken relative to includeFolder.
// Throws ExpectedStreamError naming the source line.
ExpectedStream parseExpectedStream(std::string_view text, const sim::NotationVariables &variables = {},
                                   const std::filesystem::path &includeFolder = {},
                                   const std::string &sourceName = "expected");
ExpectedStream loadExpectedStream(const std::filesystem::path &file,
                                  const sim::NotationVariables &variables = {});

struct StreamComparison
{
    bool matches = false;
    std::string report; // where and how the first difference shows, empty on a match

    explicit operator bool() const { return matches; }
};

// Write by write, for a transport that keeps the writes apart (a recording
// link in the program's tests).
StreamComparison compareWrites(const ExpectedStream &expected, const std::vector<Bytes> &writes);

// Byte by byte, for TCP and the serial line, where writes join and split.
StreamComparison compareStream(const ExpectedStream &expected, std::string_view stream);

} // namespace zel::test
