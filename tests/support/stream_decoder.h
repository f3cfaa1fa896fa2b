// Turns a byte stream sent to the printer back into its commands and printed
// lines, by the printer's command grammar. Every byte must be text (20 to 7E,
// or 80 to FF: a character of the code page) or part of a command with its
// parameters in their value sets; the first one that is not ends the decoding
// with an error that names its offset.
#pragma once

#include "sim/byte_notation.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zel::test {

using Bytes = std::string;

enum class Justification { Left, Centre, Right };

struct PrintAttributes
{
    bool smallFont = false;    // ESC ! bit 0
    bool emphasized = false;   // ESC ! bit 3, ESC E
    bool doubleHeight = false; // ESC ! bit 4
    bool doubleWidth = false;  // ESC ! bit 5
    bool underline = false;    // ESC ! bit 7, ESC -
    bool reverse = false;      // GS B
    bool italic = false;       // ESC I
    bool rotated = false;      // ESC V
    bool upsideDown = false;   // ESC {
    int colour = 0;            // ESC r

    bool operator==(const PrintAttributes &) const = default;
    // "normal", or the attributes that are on: "double height, emphasized".
    std::string describe() const;
};

struct AttributeRun
{
    std::size_t start = 0;
    std::size_t length = 0;
    PrintAttributes attributes;
};

struct PrintedLine
{
    std::string text; // the bytes printed, without the line end
    Justification justification = Justification::Left;
    PrintAttributes attributes;     // of the first character, or in force at the end of an empty line
    std::vector<AttributeRun> runs; // the attributes of every character, in runs
    std::uint8_t station = 0;       // the last station select (ESC c 0 n), 0 before any
    std::size_t offset = 0;         // of the line's first byte in the stream

    bool uniform() const { return runs.size() <= 1; }
};

struct DecodedCommand
{
    std::string name;    // "ESC !", "GS k"
    std::string meaning; // "select print mode"
    Bytes bytes;         // with parameters and data
    std::size_t offset = 0;
};

using DecodedElement = std::variant<DecodedCommand, PrintedLine>;

struct DecodedStream
{
    // In stream order; a line stands where it ends. LF is not listed as a
    // command: it ends a line.
    std::vector<DecodedElement> elements;
    std::string error; // empty when every byte decoded

    bool ok() const { return error.empty(); }
    std::vector<PrintedLine> lines() const;
    std::vector<DecodedCommand> commands() const;
    // One line per element, for people, in UTF-8: commands with their bytes
    // and meaning, printed lines with justification, attributes and text
    // (bytes above 7F as the characters of Windows-1252).
    std::string listing() const;
};

DecodedStream decodeStream(std::string_view stream);

} // namespace zel::test
