/*
 * Checks the fixed date and time strings that a LocalDateTime gives: MM-DD-YYYY, HH:MM:SS and
 * MM/DD/YY. Also checks that start-up and the later refresh store them in GlobalDefs, that a
 * comma-decimal locale leaves them unchanged, and that converting a system time to local time
 * follows TZ.
 */
#include "shell/date_time_strings.h"
#include "shell/global_defs.h"

#include <QCoreApplication>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace zel;

namespace {

struct Row
{
    LocalDateTime moment;
    const char *date;
    const char *time;
    const char *shortDate;
};

// The rows cover midnight, the last second of a day, single-digit fields padded with zeros, and
// years on both sides of 2000 for the two-digit year.
const Row rows[] = {
    {{2026, 3, 7, 14, 5, 9}, "03-07-2026", "14:05:09", "03/07/26"},
    {{2026, 3, 7, 23, 59, 59}, "03-07-2026", "23:59:59", "03/07/26"},
    {{2000, 1, 1, 0, 0, 0}, "01-01-2000", "00:00:00", "01/01/00"},
    {{2009, 12, 31, 9, 8, 7}, "12-31-2009", "09:08:07", "12/31/09"},
    {{1999, 11, 22, 12, 30, 45}, "11-22-1999", "12:30:45", "11/22/99"},
};

void expectFixedForms()
{
    for (const Row &row : rows) {
        EXPECT_EQ(dateString(row.moment), row.date);
        EXPECT_EQ(timeString(row.moment), row.time);
        EXPECT_EQ(shortDateString(row.moment), row.shortDate);
    }
}

// Sets an environment variable for the life of the object.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const char *value) : name_(name)
    {
        // The value from std::getenv can be changed by the setenv below, so it is copied before
        // being overwritten.
        if (const char *old = std::getenv(name))
            old_ = old;
        setenv(name, value, 1);
    }
    ~ScopedEnvironment()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as the string literals used
    // here do.
    const char *name_;
    std::optional<std::string> old_;
};

} // namespace

TEST(DateTimeStrings, HaveTheirFixedForms)
{
    expectFixedForms();
}

TEST(DateTimeStrings, StartUpTakesThemFromTheGivenMoment)
{
    GlobalDefs defs;
    initVariables(defs, {2026, 3, 7, 23, 59, 59});
    EXPECT_EQ(defs.sDate, "03-07-2026");
    EXPECT_EQ(defs.sTime, "23:59:59");
    EXPECT_EQ(defs.sDateShort, "03/07/26");

    // The receipts take date and time again; the short date stays as start-up made it.
    takeDateAndTime(defs, {2027, 10, 11, 8, 9, 10});
    EXPECT_EQ(defs.sDate, "10-11-2027");
    EXPECT_EQ(defs.sTime, "08:09:10");
    EXPECT_EQ(defs.sDateShort, "03/07/26");
}

TEST(DateTimeStrings, DoNotFollowACommaDecimalLocale)
{
    ScopedEnvironment language("LC_ALL", "de_DE.UTF-8");
    int argc = 1;
    char name[] = "test";
    char *argv[] = {name, nullptr};
    {
        QCoreApplication application(argc, argv); // takes the locale from the environment
        // Checks that the locale really changed, since it may not be installed; only then are the
        // forms tested under it.
        const bool commaDecimal = std::string(std::localeconv()->decimal_point) == ",";
        if (commaDecimal) {
            expectFixedForms();
            GlobalDefs defs;
            initVariables(defs, {2026, 3, 7, 23, 59, 59});
            EXPECT_EQ(defs.sDate, "03-07-2026");
            EXPECT_EQ(defs.sTime, "23:59:59");
            EXPECT_EQ(defs.sDateShort, "03/07/26");
        }
        // Returns to the C locale before the skip, because GTEST_SKIP returns from the test and
        // later tests must not run under the comma-decimal locale.
        std::setlocale(LC_ALL, "C");
        if (!commaDecimal)
            GTEST_SKIP() << "no comma-decimal locale installed (scripts/setup makes de_DE.UTF-8)";
    }
}

TEST(DateTimeStrings, LocalReadingFollowsTheTimeZone)
{
    using namespace std::chrono;
    const auto moment = sys_days{year{2026} / March / 7} + hours{23} + minutes{59} + seconds{59};
    struct Zone
    {
        const char *tz;
        const char *date;
        const char *time;
    };
    const Zone zones[] = {
        {"UTC0", "03-07-2026", "23:59:59"},
        {"XYZ-2", "03-08-2026", "01:59:59"}, // two hours east of UTC
        {"XYZ+5", "03-07-2026", "18:59:59"},
    };
    for (const Zone &zone : zones) {
        ScopedEnvironment tz("TZ", zone.tz);
        // Makes the C library reread TZ. A POSIX offset after the zone name counts west of UTC, so
        // XYZ-2 is two hours east, and 23:59:59 UTC reads there as 01:59:59 the next day.
        tzset();
        const LocalDateTime local = localDateTimeAt(moment);
        EXPECT_EQ(dateString(local), zone.date) << zone.tz;
        EXPECT_EQ(timeString(local), zone.time) << zone.tz;
    }
    // By this point TZ has been restored, so rereading it puts later tests back on the original
    // zone.
    tzset();
}
