/*
 * Serves the module's fixed texts from two compiled-in tables: a string table looked up by id and
 * cut to fit a caller's buffer, and a version block whose values are found by table name without
 * regard to case. fileVersionString walks the block's translations and reads the same FileVersion
 * entry for each English (United States) one, so the last match wins, and then makes every comma a
 * full stop.
 */
#include "module_resources.h"

#include <algorithm>
#include <cctype>

namespace zel::usb {
namespace {

const std::map<unsigned, std::string_view> stringTable = {
    {100, "KvUSB"},
    {101, "Port already open"},
    {102, "The device is not open"},
    {103, "Operation only valid when the port is open"},
};

const VersionBlock versionBlock = {
    {1, 1, 0, 0},
    {{englishUnitedStates, 1200}},
    {{"040904b0",
      {
          {"Comments", "USB port control of the Zel printer demonstration kit."},
          {"CompanyName", "Zel"},
          {"FileDescription", "ZelUsb Module"},
          {"FileVersion", "1, 1, 0, 0"},
          {"InternalName", "ZelUsb"},
          {"LegalCopyright", "Copyright (C) Zel. All rights reserved."},
          {"LegalTrademarks", ""},
          {"OLESelfRegister", ""},
          {"OriginalFilename", "libZelUsb.so"},
          {"PrivateBuild", ""},
          {"ProductName", "ZelUsb Module"},
          {"ProductVersion", "1, 1, 0, 0"},
          {"SpecialBuild", ""},
      }}},
};

// Each byte goes to std::tolower as an unsigned char, since passing a negative char is undefined.
std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The value "\StringFileInfo\<block>\<name>", block names compared without regard to case.
std::optional<std::string> queryVersionValue(const VersionBlock &block, const std::string &table,
                                             const std::string &name)
{
    // Every table whose name matches is searched in map order, and the first one holding the name
    // gives the value.
    for (const auto &[blockName, values] : block.tables) {
        if (lowered(blockName) != lowered(table))
            continue;
        const auto found = values.find(name);
        if (found != values.end())
            return found->second;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> loadModuleString(unsigned id, std::size_t bufferSize)
{
    const auto found = stringTable.find(id);
    // A zero-sized buffer has no room even for the terminating zero, and bufferSize - 1 below
    // would wrap around.
    if (found == stringTable.end() || bufferSize == 0)
        return std::nullopt;
    // Keeps at most bufferSize - 1 characters: id 101 with bufferSize 5 gives "Port".
    return std::string(found->second.substr(0, bufferSize - 1));
}

const VersionBlock &moduleVersionBlock()
{
    return versionBlock;
}

std::string fileVersionString(const VersionBlock *block)
{
    std::string version = "Unknown";
    if (!block)
        return version;
    for (const VersionTranslation &translation : block->translations) {
        if (translation.language != englishUnitedStates)
            continue;
        // The code page part of the table name is always 04B0, whatever the entry says.
        if (const auto text = queryVersionValue(*block, "040904B0", "FileVersion"))
            version = *text;
    }
    // "1, 1, 0, 0" becomes "1. 1. 0. 0"; the blanks stay.
    std::replace(version.begin(), version.end(), ',', '.');
    return version;
}

} // namespace zel::usb
