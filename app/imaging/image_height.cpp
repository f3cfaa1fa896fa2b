/*
 * Parses the image height box's text into a whole height from 1 to 65535, or nothing.
 */
#include "image_height.h"

#include <cmath>

namespace zel::imaging {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

std::optional<int> imageHeightFromText(std::string_view text)
{
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < text.size() && isBlank(text[i]))
            ++i;
    };
    skipBlanks();
    double sign = 1;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        sign = text[i] == '-' ? -1 : 1;
        ++i;
    }
    double value = 0;
    bool fraction = false;
    double weight = 0.1; // of the next digit after the decimal point
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // Blanks inside the number are skipped too, so "1 2" reads as 12.
        if (isBlank(c))
            continue;
        if (c == '.' && !fraction) {
            fraction = true;
        } else if (c >= '0' && c <= '9') {
            if (!fraction) {
                value = value * 10 + (c - '0');
            } else {
                value += weight * (c - '0');
                weight /= 10;
            }
            // Stops long digit runs early; any value past a billion is already out of range.
            if (value > 1e9)
                return std::nullopt;
        } else {
            // The first other character, a second point included, ends the number: "12.5.3" reads
            // as 12.5.
            break;
        }
    }
    // Ties go to even under the default rounding mode: "2.5" gives 2; empty text gives 0 and is
    // refused.
    const double height = std::nearbyint(sign * value);
    if (height < 1 || height > 65535)
        return std::nullopt;
    return static_cast<int>(height);
}

} // namespace zel::imaging
