/*
 * Tests the value types on their own: GUID text parsing and formatting, length-counted BSTR
 * strings, and Variant conversions between integers, booleans and text with range checks. It also
 * covers the single-byte code page and UTF-8 conversions. No registry or process is involved; each
 * test builds values, converts them and compares the results.
 */
#include "com/bstr.h"
#include "com/codepage.h"
#include "com/types.h"
#include "com/variant.h"

#include <gtest/gtest.h>

using namespace zel::com;

// Data1, Data2 and Data3 take the first three groups as numbers. Data4 takes the last two groups
// as eight bytes in text order.
TEST(Guid, ReadsTheRegistryForm)
{
    const auto parsed = parseGuid("{BE8F8F0D-7214-11D6-A9FB-00D0B7A01BA4}");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->Data1, 0xBE8F8F0Du);
    EXPECT_EQ(parsed->Data2, 0x7214u);
    EXPECT_EQ(parsed->Data3, 0x11D6u);
    const std::uint8_t tail[8] = {0xA9, 0xFB, 0x00, 0xD0, 0xB7, 0xA0, 0x1B, 0xA4};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(parsed->Data4[i], tail[i]) << i;
}

// Lower-case input is accepted. Formatting gives upper-case digits, braces and dashes.
TEST(Guid, FormatsUpperCaseAndReadsEitherCase)
{
    const struct
    {
        const char *text;
        const char *formatted;
    } cases[] = {
        {"{be8f8f0d-7214-11d6-a9fb-00d0b7a01ba4}", "{BE8F8F0D-7214-11D6-A9FB-00D0B7A01BA4}"},
        {"{312392E7-6477-4A49-B6C2-E974CEC7AF9F}", "{312392E7-6477-4A49-B6C2-E974CEC7AF9F}"},
        {"{00000000-0000-0000-0000-000000000000}", "{00000000-0000-0000-0000-000000000000}"},
    };
    for (const auto &c : cases) {
        const auto parsed = parseGuid(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(formatGuid(*parsed), c.formatted);
    }
}

// Parsing needs braces, exactly 32 hex digits, and dashes at the fixed places. An empty string is
// refused.
TEST(Guid, RefusesMalformedText)
{
    for (const char *bad : {
             "BE8F8F0D-7214-11D6-A9FB-00D0B7A01BA4",    // no braces
             "{BE8F8F0D-7214-11D6-A9FB-00D0B7A01BA}",   // a digit short
             "{BE8F8F0D-7214-11D6-A9FB-00D0B7A01BA44}", // a digit more
             "{BE8F8F0G-7214-11D6-A9FB-00D0B7A01BA4}",  // not hex
             "{BE8F8F0D-721411D6--A9FB-00D0B7A01BA4}",  // dash moved
             "{BE8F8F0D 7214 11D6 A9FB 00D0B7A01BA4}",  // blanks for dashes
             "",
         })
        EXPECT_FALSE(parseGuid(bad)) << bad;
}

// A BSTR carries its length, so the zero at index 1 is kept and the count is 3. A terminating zero
// still follows at index 3. A null BSTR has length 0 and views as empty.
TEST(Bstr, CountsCharactersAndKeepsZeros)
{
    Bstr text(std::u16string(u"a\0b", 3));
    EXPECT_EQ(SysStringLen(text.get()), 3u);
    EXPECT_EQ(text.view(), std::u16string_view(u"a\0b", 3));
    EXPECT_EQ(text.get()[3], u'\0'); // terminated after the count
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(view(nullptr), u"");
}

namespace {

Variant textVariant(const char16_t *text)
{
    return Variant::ofText(text);
}

} // namespace

// VT_I2 holds -32768 to 32767, so 40000 and -32769 overflow. Converting to VT_BOOL gives -1 for
// any non-zero value, so 1 and -5 both become -1, while 0 stays 0.
TEST(Variant, ConvertsNumbersWithinRange)
{
    const struct
    {
        std::int32_t from;
        VARTYPE to;
        HRESULT result;
        std::int32_t value;
    } cases[] = {
        {40000, VT_I2, DISP_E_OVERFLOW, 0},
        {-32769, VT_I2, DISP_E_OVERFLOW, 0},
        {32767, VT_I2, S_OK, 32767},
        {-32768, VT_I2, S_OK, -32768},
        {1, VT_BOOL, S_OK, -1},
        {0, VT_BOOL, S_OK, 0},
        {-5, VT_BOOL, S_OK, -1},
        {123456, VT_I4, S_OK, 123456},
    };
    for (const auto &c : cases) {
        Variant source = Variant::ofLong(c.from);
        Variant target;
        EXPECT_EQ(VariantChangeType(&target, &source, 0, c.to), c.result) << c.from << " to " << c.to;
        if (c.result != S_OK) {
            // The target starts as VT_EMPTY and must still be so after a failed conversion.
            EXPECT_EQ(target.vt, VT_EMPTY) << "a failed conversion leaves the target alone";
            continue;
        }
        ASSERT_EQ(target.vt, c.to);
        // Reads the union member that matches the target type.
        const std::int32_t got = c.to == VT_I2 ? target.iVal : c.to == VT_BOOL ? target.boolVal : target.lVal;
        EXPECT_EQ(got, c.value) << c.from;
    }
}

// Text converts when it is a whole number, optionally signed, or True or False in either case.
// Trailing characters or empty text give DISP_E_TYPEMISMATCH. A number out of the target's range
// gives DISP_E_OVERFLOW, so "40000" fits VT_I4 but not VT_I2. "3" becomes true as -1.
TEST(Variant, ConvertsTextToNumbersAndTruth)
{
    const struct
    {
        const char16_t *text;
        VARTYPE to;
        HRESULT result;
        std::int32_t value;
    } cases[] = {
        {u"12", VT_I2, S_OK, 12},
        {u"-7", VT_I2, S_OK, -7},
        {u"40000", VT_I2, DISP_E_OVERFLOW, 0},
        {u"40000", VT_I4, S_OK, 40000},
        {u"99999999999", VT_I4, DISP_E_OVERFLOW, 0},
        {u"abc", VT_I2, DISP_E_TYPEMISMATCH, 0},
        {u"12x", VT_I2, DISP_E_TYPEMISMATCH, 0},
        {u"", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"True", VT_BOOL, S_OK, -1},
        {u"false", VT_BOOL, S_OK, 0},
        {u"3", VT_BOOL, S_OK, -1},
    };
    for (const auto &c : cases) {
        Variant source = textVariant(c.text);
        Variant target;
        const std::u16string shown(c.text);
        // The UTF-16 text is narrowed one unit at a time for the failure message. That is readable
        // because the test strings are plain ASCII.
        EXPECT_EQ(VariantChangeType(&target, &source, 0, c.to), c.result)
            << std::string(shown.begin(), shown.end());
        if (c.result == S_OK) {
            const std::int32_t got = c.to == VT_I2     ? target.iVal
                                     : c.to == VT_BOOL ? target.boolVal
                                                       : target.lVal;
            EXPECT_EQ(got, c.value);
        }
    }
}

// Numbers become decimal text, and true becomes "True". A VT_BYREF source is read through its
// pointer, so a referenced 300 widens to VT_I4 and a referenced BSTR is copied. VT_EMPTY converts
// to 0.
TEST(Variant, ConvertsToTextAndThroughReferences)
{
    Variant number = Variant::ofShort(-12);
    Variant text;
    ASSERT_EQ(VariantChangeType(&text, &number, 0, VT_BSTR), S_OK);
    ASSERT_EQ(text.vt, VT_BSTR);
    EXPECT_EQ(view(text.bstrVal), u"-12");

    Variant truth = Variant::ofBool(true);
    ASSERT_EQ(VariantChangeType(&text, &truth, 0, VT_BSTR), S_OK);
    EXPECT_EQ(view(text.bstrVal), u"True");

    std::int16_t referenced = 300;
    VARIANT byReference;
    byReference.vt = VT_I2 | VT_BYREF;
    byReference.piVal = &referenced;
    Variant widened;
    ASSERT_EQ(VariantChangeType(&widened, &byReference, 0, VT_I4), S_OK);
    EXPECT_EQ(widened.vt, VT_I4);
    EXPECT_EQ(widened.lVal, 300);

    Bstr owned(u"kept");
    BSTR slot = owned.get();
    byReference.vt = VT_BSTR | VT_BYREF;
    byReference.pbstrVal = &slot;
    Variant copied;
    ASSERT_EQ(VariantChangeType(&copied, &byReference, 0, VT_BSTR), S_OK);
    EXPECT_EQ(view(copied.bstrVal), u"kept");
    // The result has its own storage, independent of the Bstr it was read from.
    EXPECT_NE(copied.bstrVal, owned.get()) << "the result owns its own copy";

    Variant empty;
    Variant zero;
    ASSERT_EQ(VariantChangeType(&zero, &empty, 0, VT_I2), S_OK);
    EXPECT_EQ(zero.iVal, 0);
}

// VariantCopy allocates a new BSTR, so the copy stays readable after the source is cleared.
TEST(Variant, CopyDuplicatesTheText)
{
    Variant source = Variant::ofText(u"abc");
    Variant copy;
    ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
    EXPECT_NE(copy.bstrVal, source.bstrVal);
    VariantClear(&source);
    EXPECT_EQ(view(copy.bstrVal), u"abc");
}

// Every byte maps to its own character and back, one character per byte, so 256 bytes give a BSTR
// of length 256.
TEST(CodePage, EveryByteSurvivesTheRoundTrip)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    Bstr text = Bstr::adopt(bytesToBstr(all));
    ASSERT_EQ(SysStringLen(text.get()), 256u);
    EXPECT_EQ(bstrToBytes(text.get()), all);
}

// Most bytes map to the character with the same number. Some in 0x80 to 0x9F map elsewhere, while
// 0x81, 0x8D, 0x8F, 0x90 and 0x9D keep their own value. Each case is checked in both directions.
TEST(CodePage, MapsTheUpperControlRangeToItsCharacters)
{
    const struct
    {
        unsigned char byte;
        char16_t character;
    } cases[] = {
        {0x41, u'A'},   {0x00, 0x0000}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x8A, 0x0160},
        {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x99, 0x2122}, {0x9C, 0x0153},
        {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    for (const auto &c : cases) {
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(bytesToText(byte), std::u16string(1, c.character)) << int(c.byte);
        EXPECT_EQ(textToBytes(std::u16string(1, c.character)), byte) << int(c.byte);
    }
}

// Each character with no byte in the code page becomes one '?'.
TEST(CodePage, CharactersOutsideTheCodePageBecomeTheDefault)
{
    EXPECT_EQ(textToBytes(u"a\u4E2Db\u0100"), "a?b?");
}

// A character outside the basic plane, stored as a surrogate pair, must survive the round trip. é
// encodes as the two bytes C3 A9. A lone C3 whose second byte is missing decodes to U+FFFD.
TEST(CodePage, Utf8RoundTrip)
{
    const std::u16string text = u"Zel \u20AC \u00E9 \U0001F600";
    EXPECT_EQ(utf8ToText(textToUtf8(text)), text);
    EXPECT_EQ(textToUtf8(u"\u00E9"), "\xC3\xA9");
    EXPECT_EQ(utf8ToText("\xC3"), u"\uFFFD") << "a cut sequence is replaced, not overrun";
}

// A surrogate pair is one character, so it becomes a single '?', not two. fitsCodePage is false
// when any character has no byte and true when all of them do, including 0x81 and 0xFF.
TEST(CodePage, ACharacterBeyondTheBasicPlaneIsOneDefaultCharacter)
{
    EXPECT_EQ(textToBytes(u"a\U0001F600b"), "a?b");
    EXPECT_FALSE(fitsCodePage(u"a\u0100"));
    EXPECT_TRUE(fitsCodePage(u"a\u20AC\u0081\u00FF"));
}
