// The characters of a MICR line as the jobs keep them.
#pragma once

#include "link/bytes.h"

namespace zel::slips {

// The byte that ends a MICR line and belongs to it.
inline constexpr char micrLineEnd = '\r';

// The MICR read stores the printer's stand-ins for the MICR symbols as
// letters: "(" on-us as "u", ")" transit as "t", "'" dash as "d", "&" amount
// as "a". Every other character stays as it is.
char mapMicrSymbol(char received);

// The line without its terminating CR; a line that has none stays as it is.
Bytes withoutLineEnd(const Bytes &line);

} // namespace zel::slips
