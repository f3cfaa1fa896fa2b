#include "port_settings.h"

#include "registry/registry.h"

#include <algorithm>
#include <cctype>

namespace zel::usb {

namespace {

const char *const settingsKey = "Software\\Quelto\\KvUsb";

std::string stringSetting(const char *name)
{
    try {
        const auto value = registry::Registry::forCurrentUser().value(registry::Root::CurrentUser, settingsKey, name);
        if (value && value->type == registry::ValueType::String)
            return value->data;
    } catch (const registry::RegistryError &) {
    }
    return {};
}

} // namespace

std::vector<std::uint16_t> parseVendorIds(const std::string &text)
{
    std::vector<std::uint16_t> ids;
    std::string word;
    auto finish = [&] {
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
    finish();
    return ids;
}

PortSettings readPortSettings()
{
    PortSettings settings;
    if (const std::string root = stringSetting("DeviceRoot"); !root.empty() && root.front() == '/')
        settings.deviceRoot = root;
    settings.vendorIds = parseVendorIds(stringSetting("VendorIds"));
    return settings;
}

} // namespace zel::usb
