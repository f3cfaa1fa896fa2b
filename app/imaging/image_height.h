// The value of the scan window's image height box.
#pragma once

#include <optional>
#include <string_view>

namespace zel::imaging {

// The leading decimal number of the text, as the old basic's Val() reads it
// (blanks skipped, a sign, digits, a fraction), rounded half to even. Nothing
// unless it is a height the printer's 16-bit parameter can carry, 1 to 65535.
std::optional<int> imageHeightFromText(std::string_view text);

} // namespace zel::imaging
