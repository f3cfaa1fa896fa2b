// The date and time texts printed on the samples, in fixed forms whatever the
// system's regional settings.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace zel {

// A moment on the local wall clock.
struct LocalDateTime
{
    int year = 0;
    int month = 0; // 1 to 12
    int day = 0;   // 1 to 31
    int hour = 0;  // 0 to 23
    int minute = 0;
    int second = 0;
};

// Where start-up and the receipts take "now" from; tests hand in a fixed one.
using LocalTimeSource = std::function<LocalDateTime()>;

// The local wall-clock reading of a moment, in the process's time zone.
LocalDateTime localDateTimeAt(std::chrono::system_clock::time_point moment);

// The system clock's local reading.
LocalDateTime currentLocalDateTime();

std::string dateString(const LocalDateTime &moment);      // mm-dd-yyyy
std::string timeString(const LocalDateTime &moment);      // hh:mm:ss, 24-hour clock
std::string shortDateString(const LocalDateTime &moment); // mm/dd/yy

} // namespace zel
