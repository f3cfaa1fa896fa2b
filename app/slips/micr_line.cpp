/*
 * Turns the printer's MICR symbol characters into letters and removes a trailing CR; both are used
 * by the MICR read job.
 */
#include "micr_line.h"

#include <array>
#include <utility>

namespace zel::slips {
namespace {

// Searched linearly; any character not listed is returned unchanged.
constexpr std::array<std::pair<char, char>, 4> symbolLetters{{
    {'(', 'u'},
    {')', 't'},
    {'\'', 'd'},
    {'&', 'a'},
}};

} // namespace

char mapMicrSymbol(char received)
{
    for (const auto &[symbol, letter] : symbolLetters)
        if (received == symbol)
            return letter;
    return received;
}

Bytes withoutLineEnd(const Bytes &line)
{
    // Removes only one CR, and only as the last byte. An empty line is returned as is.
    if (!line.empty() && line.back() == micrLineEnd)
        return line.substr(0, line.size() - 1);
    return line;
}

} // namespace zel::slips
