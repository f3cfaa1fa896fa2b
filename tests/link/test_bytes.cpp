/*
 * Checks the hex text codec: hex turns two-digit pairs, with or without blanks between them, into
 * Bytes, and toHex writes Bytes back as pairs that hex reads again.
 */
#include "link/bytes.h"

#include <gtest/gtest.h>
#include <stdexcept>

using zel::Bytes;

TEST(Hex, ReadsPairsWithOrWithoutBlanks)
{
    EXPECT_EQ(zel::hex("1B 40"), Bytes({'\x1b', '\x40'}));
    EXPECT_EQ(zel::hex("1d4940a3"), zel::bytes({0x1D, 0x49, 0x40, 0xA3}));
    EXPECT_EQ(zel::hex(""), Bytes());
}

TEST(Hex, KeepsZeroBytesAndLength)
{
    const Bytes withZero = zel::hex("1B 45 00 41");
    ASSERT_EQ(withZero.size(), 4u);
    EXPECT_EQ(withZero[2], '\0');
    EXPECT_EQ(withZero[3], 'A');
}

TEST(Hex, RefusesMalformedNotation)
{
    // Each string breaks a different rule: a lone digit, a short last pair, non-hex digits, a dash
    // separator and a 0x prefix.
    for (const char *bad : {"1", "1B 4", "GG", "1B-40", "0x1B"})
        EXPECT_THROW(zel::hex(bad), std::invalid_argument) << bad;
}

TEST(Hex, RoundTripsEveryByteValue)
{
    Bytes all;
    for (int value = 0; value < 256; ++value)
        all.push_back(static_cast<char>(value));
    EXPECT_EQ(zel::hex(zel::toHex(all)), all);
    EXPECT_EQ(zel::toHex(zel::hex("00 7F 80 FF")), "00 7F 80 FF");
}
