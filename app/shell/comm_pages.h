// What the settings dialog's two pages show and how their texts become
// connection settings: lists, checks and conversions, without widgets.
#pragma once

#include "link/connection_settings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel {

// The texts of the serial page's six editable combo boxes.
struct SerialPageTexts
{
    std::string port;
    std::string baud;
    std::string dataBits;
    std::string parity;
    std::string stopBits;
    std::string handshake;

    bool operator==(const SerialPageTexts &) const = default;
};

// The Ethernet page: four address parts and the port box.
struct EthernetPageTexts
{
    std::array<std::string, 4> addressParts;
    std::string port;

    bool operator==(const EthernetPageTexts &) const = default;
};

// The lists of the serial page's combo boxes, in their order.
const std::vector<std::string> &comboPortEntries();     // "Com 1" .. "Com 15"
const std::vector<std::string> &comboBaudEntries();     // "1200" .. "115200"
const std::vector<std::string> &comboBitsEntries();     // "4" .. "8"
const std::vector<std::string> &comboParityEntries();   // "Even", "Odd", "None"
const std::vector<std::string> &comboStopBitsEntries(); // "1", "1.5", "2"
const std::vector<std::string> &
comboHandShakeEntries(); // "None", "DTR/DSR (Hardware)", "XON/XOFF (Software)"

// The serial page's texts for the current settings; a value with no entry
// leaves its box empty.
SerialPageTexts serialPageTexts(const ConnectionSettings &settings);

// The first failing check of the serial page, in the dialog's order, as the
// two lines of its box ("Not an available ...", "Please choose ...").
struct ValidationFailure
{
    std::string_view firstLine;
    std::string_view secondLine;
};
std::optional<ValidationFailure> firstInvalidSerialText(const SerialPageTexts &texts);

// The settings with the serial page's (valid) texts taken over.
ConnectionSettings withSerialPage(ConnectionSettings settings, const SerialPageTexts &texts);

// The address split into the four boxes: each of the first three takes the
// text before a dot among the next four characters, or keeps its previous
// text when there is none; the fourth takes the rest.
std::array<std::string, 4> splitAddress(std::string_view address, std::array<std::string, 4> previous);

// The Ethernet page's texts for the current settings, over the boxes'
// previous texts.
EthernetPageTexts ethernetPageTexts(const ConnectionSettings &settings, std::array<std::string, 4> previous);

// The settings with the Ethernet page's texts taken over: the port is the
// number at the start of the port box (0 when there is none or it does not
// fit 32 bits), the address the four parts joined by dots.
ConnectionSettings withEthernetPage(ConnectionSettings settings, const EthernetPageTexts &texts);

// The status bar's first two panels after the page was saved.
std::array<std::string, 2> serialPanelTexts(const ConnectionSettings &settings);
std::array<std::string, 2> ethernetPanelTexts(const ConnectionSettings &settings);

} // namespace zel
