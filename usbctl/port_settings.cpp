/*
 * Reads the control's settings from the current user's hive, keeping a root of "/" and no vendor
 * ids whenever a value is missing or unusable.
 */
#include "port_settings.h"

#include "registry/registry.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace zel::usb {

namespace {

const char *const settingsKey = "Software\\Quelto\\KvUsb";

std::string stringSetting(const registry::Hive &hive, const char *name)
{
    // A missing value reads as the empty string, which each setting below treats as unset.
    return hive.stringValue(settingsKey, name).value_or("");
}

} // namespace

std::vector<std::uint16_t> parseVendorIds(const std::string &text)
{
    std::vector<std::uint16_t> ids;
    std::string word;
    auto finish = [&] {
        // At most four digits keeps the value within 16 bits: "12345, zz 1a" gives only 0x1a, and
        // the empty words between adjacent separators are skipped.
        if (!word.empty() && word.size() <= 4 &&
            std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isxdigit(c); }))
            ids.push_back(static_cast<std::uint16_t>(std::stoul(word, nullptr, 16)));
        word.clear();
    };
    for (char c : text) {
        if (c == ',' || std::isspace(static_cast<unsigned char>(c)))
            finish();
        else
            word += c;
    }
    // The last word has no separator after it, so it is finished here.
    finish();
    return ids;
}

PortSettings readPortSettings()
{
    PortSettings settings;
    registry::Hive hive;
    try {
        hive = registry::Registry::forCurrentUser().read(registry::Root::CurrentUser);
    } catch (const registry::RegistryError &error) {
        settings.unreadable =
            std::string("The settings under Software\\Quelto\\KvUsb were not read: ") + error.what();
        std::fprintf(stderr, "ZelUsb: %s\n", settings.unreadable.c_str());
        return settings;
    }
    // Only an absolute path replaces the default root.
    if (const std::string root = stringSetting(hive, "DeviceRoot"); !root.empty() && root.front() == '/')
        settings.deviceRoot = root;
    settings.vendorIds = parseVendorIds(stringSetting(hive, "VendorIds"));
    return settings;
}

} // namespace zel::usb
