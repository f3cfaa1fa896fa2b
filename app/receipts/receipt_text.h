// Small helpers the receipt samples build their writes with.
#pragma once

#include "link/bytes.h"
#include "link/commands.h"

#include <string_view>

namespace zel {

// The text followed by `feeds` line feeds.
Bytes textLine(std::string_view text, int feeds = 1);
// `count` line feeds.
Bytes lineFeeds(int count);
// ESC a '1': centred, with the parameter as the ASCII digit.
Bytes centredDigit();
// The bar code height, module width, centring and text-below set-up in one
// write; `centring` is the form of the justification parameter.
Bytes barCodeSetUp(ParameterForm centring);
// Stored logo `number` selected and printed in mode 00, in one write.
Bytes storedLogo(int number);
// `left` and `right` in a line of `width` columns, blanks between them.
Bytes twoColumns(std::string_view left, std::string_view right, std::size_t width);

} // namespace zel
