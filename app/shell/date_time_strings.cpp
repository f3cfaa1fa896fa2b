/*
 * Turns a clock moment into local wall-clock fields and formats them as fixed-width numeric texts
 * of three numbers joined by a separator, using std::to_chars with zero padding rather than
 * streams or locale formatting.
 */
#include "date_time_strings.h"

#include <charconv>
#include <ctime>
#include <string_view>

namespace zel {
namespace {

// Digits built by hand, so no locale can add separators or change digits.
void appendNumber(std::string &out, int value, int width)
{
    // Sixteen characters hold any int's digits, so to_chars always succeeds here.
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value < 0 ? -value : value);
    const auto length = static_cast<int>(result.ptr - digits);
    // The sign comes before the padding: -5 at width 2 gives "-05", and a number wider than width
    // is never cut, so 12345 at width 4 stays "12345".
    if (value < 0)
        out.push_back('-');
    for (int i = length; i < width; ++i)
        out.push_back('0');
    out.append(digits, result.ptr);
}

std::string joined(int first, int second, int third, char separator, int lastWidth)
{
    std::string out;
    appendNumber(out, first, 2);
    out.push_back(separator);
    appendNumber(out, second, 2);
    out.push_back(separator);
    appendNumber(out, third, lastWidth);
    return out;
}

} // namespace

LocalDateTime localDateTimeAt(std::chrono::system_clock::time_point moment)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
    std::tm fields{};
    localtime_r(&seconds, &fields);
    // tm_year counts years since 1900 and tm_mon months from 0, hence the offsets.
    return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday,
            fields.tm_hour,        fields.tm_min,     fields.tm_sec};
}

LocalDateTime currentLocalDateTime()
{
    return localDateTimeAt(std::chrono::system_clock::now());
}

std::string dateString(const LocalDateTime &moment)
{
    return joined(moment.month, moment.day, moment.year, '-', 4);
}

std::string timeString(const LocalDateTime &moment)
{
    return joined(moment.hour, moment.minute, moment.second, ':', 2);
}

std::string shortDateString(const LocalDateTime &moment)
{
    // Only the last two digits of the year are kept and then padded: 1999 gives "99", 2007 gives 7
    // and so "07".
    return joined(moment.month, moment.day, moment.year % 100, '/', 2);
}

} // namespace zel
