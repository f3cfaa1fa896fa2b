// The texts the settings store keeps for each connection setting, and their
// reading into the program's values. Pure functions, no storage.
#pragma once

#include "link/connection_settings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zel {

// The keys of the "Communications" section, in the order start-up reads them.
enum class SettingKey { StopBits, Parity, DataBits, CommPort, BaudRate, HandShaking, IPAddress, Port };

inline constexpr std::array<SettingKey, 8> keysInReadOrder = {
    SettingKey::StopBits, SettingKey::Parity,      SettingKey::DataBits,  SettingKey::CommPort,
    SettingKey::BaudRate, SettingKey::HandShaking, SettingKey::IPAddress, SettingKey::Port};

// Start-up interprets the texts in this order (and writes back defaults in it).
inline constexpr std::array<SettingKey, 8> keysInInterpretOrder = {
    SettingKey::HandShaking, SettingKey::BaudRate, SettingKey::CommPort,  SettingKey::DataBits,
    SettingKey::Parity,      SettingKey::StopBits, SettingKey::IPAddress, SettingKey::Port};

inline constexpr std::string_view settingsSection = "Communications";
inline constexpr std::string_view defaultPrinterAddress = "127.0.0.1";
inline constexpr std::int32_t defaultTcpPort = 9001;

// The key's name in the store ("HandShaking", "BaudRate", ...).
std::string_view keyName(SettingKey key);

// The text written back when the key is missing or empty.
std::string_view defaultText(SettingKey key);

// The eight serial speeds, slowest first.
inline constexpr std::array<std::int32_t, 8> baudRates = {1200,  2400,  4800,  9600,
                                                          19200, 38400, 57600, 115200};

// Sets the setting's value in `settings` from a stored text. A text that is
// not one of the key's recognised texts sets the value a freshly loaded
// program has (0, 0.0 or ""), as start-up neither repairs nor reports it.
void interpretStoredText(SettingKey key, std::string_view text, ConnectionSettings &settings);

// The stored text of the setting's value in `settings`.
std::string storedText(SettingKey key, const ConnectionSettings &settings);

// The number at the start of a text as the operator or the store gives it:
// leading blanks skipped, optional sign, digits, optional fraction, rounded
// to the nearest integer (halves to even). No number gives 0; a number
// outside 32 bits gives nothing.
std::optional<std::int32_t> leadingNumber(std::string_view text);

// Stored parity text ("None", "Even", "Odd") from the letter and back.
std::string_view parityName(std::string_view letter);
std::string_view parityLetter(std::string_view name);

// Stored handshake text ("None", "DTR/DSR", "XON/XOFF") from its number.
std::string_view handshakeName(std::int32_t handshake);

// Stop bits as the store and the dialog write them ("1", "1.5", "2"), or ""
// for a value with no text.
std::string stopBitsText(double stopBits);

} // namespace zel
