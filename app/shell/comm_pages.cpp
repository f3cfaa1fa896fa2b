/*
 * Converts between connection settings and the texts of the settings dialog's serial and Ethernet
 * pages. Each combo list is built once, on first use, and returned by reference. Going from
 * settings to texts blanks any value that has no entry. firstInvalidSerialText checks the texts
 * against the same lists, and going from texts back to settings assumes the texts passed that
 * check. The Ethernet side splits and joins the dotted address and reads the number from the port
 * box.
 */
#include "comm_pages.h"

#include "settings_texts.h"

#include <algorithm>

namespace zel {
namespace {

// Inclusive range: 1 to 15 gives fifteen entries, and a first above last gives none.
std::vector<std::string> numberedEntries(std::string_view prefix, int first, int last)
{
    std::vector<std::string> entries;
    for (int n = first; n <= last; ++n)
        entries.push_back(std::string(prefix) + std::to_string(n));
    return entries;
}

bool isEntry(const std::vector<std::string> &entries, const std::string &text)
{
    return std::find(entries.begin(), entries.end(), text) != entries.end();
}

// Entry `index` of a list, or "" when the index has no entry.
std::string entryAt(const std::vector<std::string> &entries, std::int64_t index)
{
    // Both bounds are checked in 64 bits. A negative index or one past the end gives the empty
    // text instead of reading outside the list.
    if (index < 0 || index >= static_cast<std::int64_t>(entries.size()))
        return {};
    return entries[static_cast<std::size_t>(index)];
}

std::string textIfEntry(const std::vector<std::string> &entries, const std::string &text)
{
    return isEntry(entries, text) ? text : std::string();
}

// One serial-page check: the list to search, which SerialPageTexts field to look up, and the box
// shown when that text is not in the list.
struct Check
{
    const std::vector<std::string> &(*entries)();
    std::string SerialPageTexts::*text;
    ValidationFailure failure;
};

} // namespace

const std::vector<std::string> &comboPortEntries()
{
    static const std::vector<std::string> entries = numberedEntries("Com ", 1, 15);
    return entries;
}

const std::vector<std::string> &comboBaudEntries()
{
    // Built once, on the first call, from baudRates in their order.
    static const std::vector<std::string> entries = [] {
        std::vector<std::string> rates;
        for (std::int32_t rate : baudRates)
            rates.push_back(std::to_string(rate));
        return rates;
    }();
    return entries;
}

const std::vector<std::string> &comboBitsEntries()
{
    static const std::vector<std::string> entries = numberedEntries("", 4, 8);
    return entries;
}

const std::vector<std::string> &comboParityEntries()
{
    static const std::vector<std::string> entries = {"Even", "Odd", "None"};
    return entries;
}

const std::vector<std::string> &comboStopBitsEntries()
{
    static const std::vector<std::string> entries = {"1", "1.5", "2"};
    return entries;
}

const std::vector<std::string> &comboHandShakeEntries()
{
    static const std::vector<std::string> entries = {"None", "DTR/DSR (Hardware)", "XON/XOFF (Software)"};
    return entries;
}

SerialPageTexts serialPageTexts(const ConnectionSettings &settings)
{
    SerialPageTexts texts;
    // A rate that is not in the list becomes an empty text, which firstInvalidSerialText later
    // reports.
    texts.baud = textIfEntry(comboBaudEntries(), std::to_string(settings.lBaudRate));
    // Widened before subtracting, so port 1 gives index 0 ("Com 1"), while port 0 or a negative
    // port gives an empty box.
    texts.port = entryAt(comboPortEntries(), std::int64_t{settings.lCommPort} - 1);
    texts.dataBits = textIfEntry(comboBitsEntries(), std::to_string(settings.lDataBits));
    texts.parity = std::string(parityName(settings.sParity));
    // Parity and stop bits are converted by name and not matched against their lists here; a text
    // outside the list is caught by the later check.
    texts.stopBits = stopBitsText(settings.dStopBits);
    // lHandshake serves as the index: 0 gives "None", 1 the hardware entry, 2 the software entry,
    // and any other value a blank box.
    texts.handshake = entryAt(comboHandShakeEntries(), settings.lHandshake);
    return texts;
}

std::optional<ValidationFailure> firstInvalidSerialText(const SerialPageTexts &texts)
{
    // When several boxes are wrong, this order decides which failure the user sees: handshake
    // first, baud next, stop bits last.
    static const std::array<Check, 6> checks = {{
        {comboHandShakeEntries,
         &SerialPageTexts::handshake,
         {"Not an available HandShake setting", "Please choose a setting from the list"}},
        {comboBaudEntries,
         &SerialPageTexts::baud,
         {"Not an available Baud Rate", "Please choose a Baud Rate from the list"}},
        {comboBitsEntries,
         &SerialPageTexts::dataBits,
         {"Not an available Data Bit choice", "Please choose from the list"}},
        {comboParityEntries,
         &SerialPageTexts::parity,
         {"Not an available Parity setting", "Please choose a setting from the list"}},
        {comboPortEntries,
         &SerialPageTexts::port,
         {"Not an available Serial Port", "Please choose a Port from the list"}},
        {comboStopBitsEntries,
         &SerialPageTexts::stopBits,
         {"Not an available Stop Bits setting", "Please choose a setting from the list"}},
    }};
    for (const Check &check : checks)
        if (!isEntry(check.entries(), texts.*check.text))
            return check.failure;
    return std::nullopt;
}

ConnectionSettings withSerialPage(ConnectionSettings settings, const SerialPageTexts &texts)
{
    const auto &handshakes = comboHandShakeEntries();
    // Index of the handshake text in its list. A text not in the list gives the list size, 3,
    // which is why the texts must be checked first.
    settings.lHandshake = static_cast<std::int32_t>(
        std::find(handshakes.begin(), handshakes.end(), texts.handshake) - handshakes.begin());
    interpretStoredText(SettingKey::BaudRate, texts.baud, settings);
    interpretStoredText(SettingKey::DataBits, texts.dataBits, settings);
    interpretStoredText(SettingKey::Parity, texts.parity, settings);
    // Drops the four characters "Com ", so "Com 12" gives "12". A text shorter than four
    // characters makes substr throw, another reason the texts must be valid.
    interpretStoredText(SettingKey::CommPort, std::string_view(texts.port).substr(4), settings);
    interpretStoredText(SettingKey::StopBits, texts.stopBits, settings);
    return settings;
}

std::array<std::string, 4> splitAddress(std::string_view address, std::array<std::string, 4> previous)
{
    std::array<std::string, 4> parts = std::move(previous);
    // Only the first four characters are searched for a dot. Tracing "ab.cd.e.f": box 0 finds the
    // dot at 2 and takes "ab", leaving "cd.e.f". Boxes 1 and 2 then take "cd" and "e", and the
    // rest, "f", goes to box 3.
    for (std::size_t box = 0; box < 3; ++box) {
        const std::size_t dot = address.substr(0, 4).find('.');
        // Without a dot the box keeps its previous text and the address is not shortened. So
        // "1234.5" leaves boxes 0 to 2 as they were and puts the whole text in box 3.
        if (dot == std::string_view::npos)
            continue;
        parts[box] = std::string(address.substr(0, dot));
        address.remove_prefix(dot + 1);
    }
    parts[3] = std::string(address);
    return parts;
}

EthernetPageTexts ethernetPageTexts(const ConnectionSettings &settings, std::array<std::string, 4> previous)
{
    // The port text gets a leading space before the number.
    return {splitAddress(settings.sIPAddress, std::move(previous)), " " + std::to_string(settings.lTcpPort)};
}

ConnectionSettings withEthernetPage(ConnectionSettings settings, const EthernetPageTexts &texts)
{
    settings.lTcpPort = leadingNumber(texts.port).value_or(0);
    const auto &parts = texts.addressParts;
    // The parts are joined as they are, empty ones included, so an empty box yields two dots in a
    // row.
    settings.sIPAddress = parts[0] + "." + parts[1] + "." + parts[2] + "." + parts[3];
    return settings;
}

std::array<std::string, 2> serialPanelTexts(const ConnectionSettings &settings)
{
    // The panel spells "COM " in capitals, unlike the "Com " combo entries.
    return {"COM " + std::to_string(settings.lCommPort), std::to_string(settings.lBaudRate)};
}

std::array<std::string, 2> ethernetPanelTexts(const ConnectionSettings &settings)
{
    return {settings.sIPAddress, std::to_string(settings.lTcpPort)};
}

} // namespace zel
