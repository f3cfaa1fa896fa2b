/*
 * Checks conversion between text and a single-byte code page: all 256 byte values survive a trip
 * to text and back, chosen bytes map to their fixed characters in both directions, and characters
 * the page lacks each turn into one question-mark byte.
 */
#include "link/bytes.h"
#include "link/codepage.h"

#include <gtest/gtest.h>

using namespace zel;

TEST(CodePage, EveryByteValueRoundTrips)
{
    Bytes all;
    for (int value = 0; value < 256; ++value)
        all.push_back(static_cast<char>(value));
    const QString text = textFromBytes(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_TRUE(fitsCodePage(text));
    EXPECT_EQ(toHex(bytesFromText(text)), toHex(all));
}

TEST(CodePage, BytesMapToTheirCharacters)
{
    struct Row
    {
        unsigned char value;
        char16_t character;
    };
    const Row rows[] = {
        {0x00, 0x0000}, {0x41, u'A'},   {0x7F, 0x007F}, {0x80, 0x20AC},                 // euro sign
        {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D}, // undefined: kept
        {0x85, 0x2026}, {0x8A, 0x0160}, {0x92, 0x2019}, {0x99, 0x2122}, {0x9F, 0x0178},
        {0xA0, 0x00A0}, {0xA3, 0x00A3}, // pound sign
        {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const Row &row : rows) {
        const QString text = textFromBytes(byte(row.value));
        ASSERT_EQ(text.size(), 1);
        EXPECT_EQ(text[0].unicode(), row.character) << toHex(byte(row.value));
        EXPECT_EQ(bytesFromText(QString(QChar(row.character))), byte(row.value)) << toHex(byte(row.value));
    }
}

TEST(CodePage, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach)
{
    // Mixes a euro sign, which the page holds, with U+0100 and an emoji that takes two UTF-16
    // units. The expected bytes show that the emoji still yields a single 3F, the same as U+0100.
    const QString text =
        QStringLiteral("a\u20ACb\u0100c") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("d");
    EXPECT_FALSE(fitsCodePage(text));
    EXPECT_EQ(toHex(bytesFromText(text)), toHex(hex("61 80 62 3F 63 3F 64")));
}
