/*
 * Checks each prepared command string against its expected hex, and that strings ending in a zero
 * byte keep that byte and their full length instead of being cut short at it.
 */
#include "link/bytes.h"
#include "link/prepared_strings.h"

#include <gtest/gtest.h>

using namespace zel;

namespace {

struct Row
{
    const char *name;
    // A pointer to member, so one loop can read any field of the same PreparedStrings object
    // through `strings.*row.member`.
    Bytes PreparedStrings::*member;
    // Written the way toHex prints: two-digit hex bytes separated by single spaces.
    const char *expected;
};

const Row rows[] = {
    {"sDblHigh", &PreparedStrings::sDblHigh, "1B 21 10"},
    {"sDblWide", &PreparedStrings::sDblWide, "1B 21 20"},
    {"sDblHighWide", &PreparedStrings::sDblHighWide, "1B 21 30"},
    {"sBoldOn", &PreparedStrings::sBoldOn, "1B 45 01"},
    {"sBoldOff", &PreparedStrings::sBoldOff, "1B 45 00"},
    {"sUnderlineOn", &PreparedStrings::sUnderlineOn, "1B 2D 01"},
    {"sUnderlineOff", &PreparedStrings::sUnderlineOff, "1B 2D 00"},
    {"sReverseOn", &PreparedStrings::sReverseOn, "1D 42 01"},
    {"sReverseOff", &PreparedStrings::sReverseOff, "1D 42 00"},
    {"sCut", &PreparedStrings::sCut, "1B 6D"},
    {"sFeedLines", &PreparedStrings::sFeedLines, "1B 64"},
    {"sReverseFeed1", &PreparedStrings::sReverseFeed1, "1B 65 01"},
    {"sFeed14Dots", &PreparedStrings::sFeed14Dots, "1B 4A 0E"},
    {"sBarHeight65", &PreparedStrings::sBarHeight65, "1D 68 41"},
    {"sBarWidth3", &PreparedStrings::sBarWidth3, "1D 77 03"},
    {"sHriBelow", &PreparedStrings::sHriBelow, "1D 48 02"},
    {"sSlipTotalsPrefix", &PreparedStrings::sSlipTotalsPrefix, "1B 14 19"},
};

} // namespace

TEST(PreparedStrings, EachHoldsTheBytesOfItsCommand)
{
    const PreparedStrings &strings = preparedStrings();
    for (const Row &row : rows)
        EXPECT_EQ(toHex(strings.*row.member), row.expected) << row.name;
}

TEST(PreparedStrings, AZeroByteKeepsItsPlaceAndTheLength)
{
    const PreparedStrings &strings = preparedStrings();
    for (const Bytes *withZero : {&strings.sBoldOff, &strings.sUnderlineOff, &strings.sReverseOff}) {
        // The size is asserted before indexing [2], so a string cut at its zero byte fails here
        // rather than reading past its end.
        ASSERT_EQ(withZero->size(), 3u);
        EXPECT_EQ((*withZero)[2], '\0');
    }
    // The count byte the samples append to sFeedLines may be anything, 00 included.
    EXPECT_EQ(toHex(strings.sFeedLines + byte(0x04)), "1B 64 04");
}
