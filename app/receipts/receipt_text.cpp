/*
 * Composes byte strings for the receipt samples: text with feeds, centring, stored logos, bar code
 * set-up from prepared strings, and two texts spread across a fixed width.
 */
#include "receipt_text.h"

#include "link/commands.h"
#include "link/prepared_strings.h"

#include <stdexcept>

namespace zel {

Bytes textLine(std::string_view text, int feeds)
{
    return Bytes(text) + lineFeeds(feeds);
}

Bytes lineFeeds(int count)
{
    Bytes feeds;
    for (int i = 0; i < count; ++i)
        feeds += cmd::lineFeed();
    return feeds;
}

Bytes storedLogo(int number)
{
    return cmd::logoSelect(number) + cmd::printLogo(0x00);
}

Bytes centredDigit()
{
    return cmd::justify(Justification::Centre, ParameterForm::Digit);
}

Bytes barCodeSetUp(ParameterForm centring)
{
    const PreparedStrings &s = preparedStrings();
    return s.sBarHeight65 + s.sBarWidth3 + cmd::justify(Justification::Centre, centring) + s.sHriBelow;
}

Bytes twoColumns(std::string_view left, std::string_view right, std::size_t width)
{
    // At least one blank must separate the texts. With width 44, texts of 16 and 9 characters
    // leave 19 blanks, while totals of 44 or more throw.
    if (left.size() + right.size() >= width)
        throw std::invalid_argument("twoColumns: the texts do not fit the line with a blank between");
    return Bytes(left) + Bytes(width - left.size() - right.size(), ' ') + Bytes(right);
}

} // namespace zel
