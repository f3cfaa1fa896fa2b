// The byte notation shared by rule scripts, recordings and expected streams:
// two-digit hex bytes, quoted text, control-code names and single characters.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zel::sim {

using Bytes = std::string;

class NotationError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Named values that a {NAME} token stands for.
using NotationVariables = std::map<std::string, Bytes, std::less<>>;

// Bytes from one line of tokens, separated by blanks:
//   1B            two hex digits: one byte
//   "text"        the text's bytes (\" and \\ are the only escapes)
//   'x'           one character
//   ESC GS LF ..  control-code names (see controlCodeNames in the .cpp)
//   @ a !         any other single printable character but a digit stands
//                 for itself
//   {NAME}        the bytes of a variable
//   TOKEN*N       the token repeated N times (N decimal)
// A '#' outside quotes starts a comment. Throws NotationError with the column.
Bytes parseBytes(std::string_view text, const NotationVariables &variables = {});

// The bytes written back in the notation: runs of three or more printable
// characters as quoted text, everything else as hex.
std::string formatBytes(std::string_view data);

// Printable ASCII text as a quoted token.
std::string quoteText(std::string_view text);

// Plain hex ("1B 40 00") for messages.
std::string toHex(std::string_view data);

} // namespace zel::sim
