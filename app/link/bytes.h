// Printer data: a string of bytes in which every value 00 to FF stands for itself.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zel {

using Bytes = std::string;

// Bytes from the hex notation "1B 40 00": pairs of hex digits, blanks between
// them optional. Throws std::invalid_argument on anything else, since every
// such text is written into the program, never read from outside.
Bytes hex(std::string_view notation);

// Bytes from a list of byte values, for commands built from parameters.
Bytes bytes(std::initializer_list<std::uint8_t> values);

// One byte.
inline Bytes byte(std::uint8_t value) { return Bytes(1, static_cast<char>(value)); }

// The bytes written back in the hex notation ("1B 40 00"), for messages and tests.
std::string toHex(std::string_view data);

} // namespace zel
