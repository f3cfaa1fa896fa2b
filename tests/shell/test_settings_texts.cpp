/*
 * Tests the conversions between connection settings and the texts the settings store keeps. It
 * covers reading the number at the start of a text, the name and default text of each key, and a
 * value written out as text and read back. Each test walks a table of cases, and each failure
 * message names the input that failed.
 */
#include "shell/settings_texts.h"

#include <gtest/gtest.h>

using zel::leadingNumber;

TEST(LeadingNumber, TakesTheNumberAtTheStartRoundedToNearest)
{
    struct Case
    {
        const char *text;
        // An empty optional marks a text whose number does not fit a 32-bit int, as "2147483648"
        // does, while a text with no number at all gives 0.
        std::optional<std::int32_t> expected;
    };
    // Halves go to the even neighbour, so 9001.5 and 9002.5 both give 9002 and 9001.6 gives 9002
    // by plain rounding. A leading space and a sign are taken, text after the number is ignored,
    // and "", "-" and "abc" give 0.
    const Case cases[] = {
        {"9001", 9001},
        {" 9001", 9001},
        {"9001abc", 9001},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"-12", -12},
        {"+7", 7},
        {"9001.5", 9002},
        {"9002.5", 9002},
        {"9001.6", 9002},
        {"12.4xyz", 12},
        {"99999999999", {}},
        {"2147483647", 2147483647},
        {"2147483648", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(leadingNumber(c.text), c.expected) << '"' << c.text << '"';
}

TEST(StoredTexts, KeysAndDefaultsAreTheStoresOwn)
{
    struct Case
    {
        zel::SettingKey key;
        const char *name;
        const char *defaultText;
    };
    const Case cases[] = {
        {zel::SettingKey::HandShaking, "HandShaking", "DTR/DSR"},
        {zel::SettingKey::BaudRate, "BaudRate", "115200"},
        {zel::SettingKey::CommPort, "CommPort", "1"},
        {zel::SettingKey::DataBits, "DataBits", "8"},
        {zel::SettingKey::Parity, "Parity", "None"},
        {zel::SettingKey::StopBits, "StopBits", "1"},
        {zel::SettingKey::IPAddress, "IPAddress", "127.0.0.1"},
        {zel::SettingKey::Port, "Port", "9001"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(zel::keyName(c.key), c.name);
        EXPECT_EQ(zel::defaultText(c.key), c.defaultText) << c.name;
    }
}

TEST(StoredTexts, ValuesWriteBackAsTheTextsTheyWereReadFrom)
{
    zel::ConnectionSettings settings;
    settings.lHandshake = 2;
    settings.lBaudRate = 9600;
    settings.lCommPort = 12;
    settings.lDataBits = 7;
    settings.sParity = "o";
    settings.dStopBits = 1.5;
    settings.sIPAddress = "10.1.2.3";
    settings.lTcpPort = 9100;
    // Each value is set off its default so the mapping shows: handshake 2 is stored as XON/XOFF,
    // parity o as Odd, and stop bits 1.5 keep their fraction.
    const std::pair<zel::SettingKey, const char *> expected[] = {
        {zel::SettingKey::HandShaking, "XON/XOFF"}, {zel::SettingKey::BaudRate, "9600"},
        {zel::SettingKey::CommPort, "12"},          {zel::SettingKey::DataBits, "7"},
        {zel::SettingKey::Parity, "Odd"},           {zel::SettingKey::StopBits, "1.5"},
        {zel::SettingKey::IPAddress, "10.1.2.3"},   {zel::SettingKey::Port, "9100"},
    };
    // The expected text is read into fresh settings and written again, and it must come out the
    // same, so interpretStoredText undoes storedText for every key.
    for (const auto &[key, text] : expected) {
        EXPECT_EQ(zel::storedText(key, settings), text) << zel::keyName(key);
        zel::ConnectionSettings readBack;
        zel::interpretStoredText(key, text, readBack);
        EXPECT_EQ(zel::storedText(key, readBack), text) << zel::keyName(key);
    }
}
