/*
 * Converts each connection setting between the text the settings store keeps and the
 * ConnectionSettings field it sets. Small constant tables pair stored texts with handshake
 * numbers, parity letters and stop-bit values, and the lookups read them in both directions.
 * interpretStoredText goes from text to field, and storedText goes from field back to text. Speed,
 * COM port and data bits need a strict whole-number text, while the TCP port goes through the
 * lenient leadingNumber. No function keeps state, so calls may come in any order.
 */
#include "settings_texts.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zel {
namespace {

struct NamedValue
{
    std::string_view text;
    std::int32_t value;
};

// "None" and a text matching no entry both read as 0, so the two cannot be told apart once read.
constexpr std::array<NamedValue, 3> handshakeTexts = {{{"None", 0}, {"DTR/DSR", 1}, {"XON/XOFF", 2}}};

struct ParityText
{
    std::string_view name;
    std::string_view letter;
};

// Both lookups return the first match, so names and letters must each stay distinct.
constexpr std::array<ParityText, 3> parityTexts = {{{"None", "n"}, {"Even", "e"}, {"Odd", "o"}}};

struct StopBitsText
{
    std::string_view text;
    double value;
};

// Every value here is exact in binary, which lets stopBitsText compare doubles with ==.
constexpr std::array<StopBitsText, 3> stopBitsTexts = {{{"1", 1.0}, {"1.5", 1.5}, {"2", 2.0}}};

// A whole number written exactly as the store writes it ("12", never "012"
// or " 12"), within [low, high].
std::optional<std::int32_t> exactNumber(std::string_view text, std::int32_t low, std::int32_t high)
{
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars rejects a '+' sign, leading blanks and any value beyond 32 bits, and the end
    // check rejects trailing text such as "12a". The range is tested before the round trip.
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    // The round trip rejects leading zeros and "-0": "012" parses as 12 but prints as "12", so it
    // fails.
    if (std::to_string(value) != text)
        return std::nullopt;
    return value;
}

std::int32_t baudRateOf(std::string_view text)
{
    // Only the exact decimal text of one of the eight rates matches: "9600" gives 9600, while
    // "09600" or "9600.0" gives 0.
    for (std::int32_t rate : baudRates)
        if (std::to_string(rate) == text)
            return rate;
    return 0;
}

} // namespace

std::string_view keyName(SettingKey key)
{
    switch (key) {
    case SettingKey::StopBits:
        return "StopBits";
    case SettingKey::Parity:
        return "Parity";
    case SettingKey::DataBits:
        return "DataBits";
    case SettingKey::CommPort:
        return "CommPort";
    case SettingKey::BaudRate:
        return "BaudRate";
    case SettingKey::HandShaking:
        return "HandShaking";
    case SettingKey::IPAddress:
        return "IPAddress";
    case SettingKey::Port:
        return "Port";
    }
    // Reached only by a value outside the enumerators, which yields an empty name.
    return {};
}

std::string_view defaultText(SettingKey key)
{
    switch (key) {
    case SettingKey::StopBits:
        return "1";
    case SettingKey::Parity:
        return "None";
    case SettingKey::DataBits:
        return "8";
    case SettingKey::CommPort:
        return "1";
    case SettingKey::BaudRate:
        return "115200";
    case SettingKey::HandShaking:
        return "DTR/DSR";
    case SettingKey::IPAddress:
        return defaultPrinterAddress;
    case SettingKey::Port:
        return "9001";
    }
    return {};
}

void interpretStoredText(SettingKey key, std::string_view text, ConnectionSettings &settings)
{
    switch (key) {
    case SettingKey::HandShaking:
        // The reset comes first so that a text matching no entry leaves 0 rather than the previous
        // value.
        settings.lHandshake = 0;
        for (const auto &entry : handshakeTexts)
            if (entry.text == text)
                settings.lHandshake = entry.value;
        break;
    case SettingKey::BaudRate:
        settings.lBaudRate = baudRateOf(text);
        break;
    case SettingKey::CommPort:
        // CommPort accepts 1 to 15 and DataBits 4 to 8, each only in exact form, so "16" or "08"
        // reads as 0.
        settings.lCommPort = exactNumber(text, 1, 15).value_or(0);
        break;
    case SettingKey::DataBits:
        settings.lDataBits = exactNumber(text, 4, 8).value_or(0);
        break;
    case SettingKey::Parity:
        // An unknown name gives an empty letter, so sParity becomes "".
        settings.sParity = std::string(parityLetter(text));
        break;
    case SettingKey::StopBits:
        settings.dStopBits = 0.0;
        for (const auto &entry : stopBitsTexts)
            if (entry.text == text)
                settings.dStopBits = entry.value;
        break;
    case SettingKey::IPAddress:
        settings.sIPAddress = std::string(text);
        break;
    case SettingKey::Port:
        // Unlike the other numbers, the port is read leniently: "9001abc" gives 9001, while a
        // number beyond 32 bits gives 0.
        settings.lTcpPort = leadingNumber(text).value_or(0);
        break;
    }
}

std::string storedText(SettingKey key, const ConnectionSettings &settings)
{
    switch (key) {
    case SettingKey::HandShaking:
        // A handshake number without a table entry, like a parity letter without one, is written
        // as an empty text.
        return std::string(handshakeName(settings.lHandshake));
    case SettingKey::BaudRate:
        return std::to_string(settings.lBaudRate);
    case SettingKey::CommPort:
        return std::to_string(settings.lCommPort);
    case SettingKey::DataBits:
        return std::to_string(settings.lDataBits);
    case SettingKey::Parity:
        return std::string(parityName(settings.sParity));
    case SettingKey::StopBits:
        return stopBitsText(settings.dStopBits);
    case SettingKey::IPAddress:
        return settings.sIPAddress;
    case SettingKey::Port:
        return std::to_string(settings.lTcpPort);
    }
    return {};
}

std::optional<std::int32_t> leadingNumber(std::string_view text)
{
    std::size_t at = 0;
    // Only blanks and tabs are skipped; any other leading character ends the scan at once, giving
    // 0.
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    std::size_t end = at;
    if (end < text.size() && (text[end] == '+' || text[end] == '-'))
        ++end;
    const std::size_t digitsStart = end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    std::size_t digitCount = end - digitsStart;
    if (end < text.size() && text[end] == '.') {
        const std::size_t fractionStart = ++end;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            ++end;
        digitCount += end - fractionStart;
    }
    // A text with no digit on either side of the point, such as "", "+" or ".", gives 0 rather
    // than nothing.
    if (digitCount == 0)
        return 0;
    std::string number(text.substr(at, end - at));
    // from_chars does not accept a leading '+', so it is dropped; a '-' stays and is parsed.
    if (number.front() == '+')
        number.erase(0, 1);
    double value = 0.0;
    const auto [parsedEnd, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc())
        return 0;
    // "  +2.5x" keeps "2.5", which rounds to 2 under the default rounding mode, while "3.5" rounds
    // to 4.
    const double rounded = std::nearbyint(value);
    // The range is checked on the rounded double, so 2147483647.4 still fits while 1e10 gives
    // nothing.
    if (rounded < std::numeric_limits<std::int32_t>::min() ||
        rounded > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(rounded);
}

std::string_view parityName(std::string_view letter)
{
    for (const auto &entry : parityTexts)
        if (entry.letter == letter)
            return entry.name;
    return {};
}

std::string_view parityLetter(std::string_view name)
{
    for (const auto &entry : parityTexts)
        if (entry.name == name)
            return entry.letter;
    return {};
}

std::string_view handshakeName(std::int32_t handshake)
{
    for (const auto &entry : handshakeTexts)
        if (entry.value == handshake)
            return entry.text;
    return {};
}

std::string stopBitsText(double stopBits)
{
    for (const auto &entry : stopBitsTexts)
        if (entry.value == stopBits)
            return std::string(entry.text);
    // A value such as 1.25 has no stored text and gives "".
    return {};
}

} // namespace zel
