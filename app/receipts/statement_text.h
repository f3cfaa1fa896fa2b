// The two sideways bank statements of the account summaries: their lines as
// read with the paper turned, and where emphasis, underline, reverse and
// italic lie in them.
#pragma once

#include "link/bytes.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace zel {

// Attributes of a statement character, as bits; the order of the bits is
// the order in which their on commands go out.
enum StatementAttribute : std::uint8_t {
    Emphasized = 1,
    Reverse = 2,
    Underline = 4,
    Italic = 8,
};

// A rectangle of lines and columns, both counted from 1 and inclusive.
struct AttributeRegion
{
    std::uint8_t attributes;
    int firstLine;
    int lastLine;
    int firstColumn;
    int lastColumn;
};

inline constexpr int statementLineCount = 22;

struct Statement
{
    // Line 1 is the top line as the statement is read; a line shorter than
    // the width is filled with blanks.
    std::array<std::string_view, statementLineCount> lines;
    int width;
    std::span<const AttributeRegion> regions;
};

// 69 columns, normal-size characters.
const Statement &normalStatement();
// 58 columns, printed double height.
const Statement &wideStatement();

// The character of a line and column, a blank beyond the end of the line.
char statementCharacter(const Statement &statement, int line, int column);
// The attribute bits of a line and column.
std::uint8_t statementAttributes(const Statement &statement, int line, int column);

} // namespace zel
