// The module's fixed texts: its string table and its version block, with the
// look-up of the file version that VersionString reports.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::usb {

constexpr std::uint16_t englishUnitedStates = 0x0409;

// The string of the module's string table with the given id, cut to fit a
// buffer of bufferSize characters with its terminating zero.
std::optional<std::string> loadModuleString(unsigned id, std::size_t bufferSize);

struct VersionTranslation
{
    std::uint16_t language;
    std::uint16_t codePage;
};

struct VersionBlock
{
    std::uint16_t fixedVersion[4];
    std::vector<VersionTranslation> translations;                     // "\VarFileInfo\Translation"
    std::map<std::string, std::map<std::string, std::string>> tables; // "040904b0" -> name -> text
};

// The version block compiled into this module.
const VersionBlock &moduleVersionBlock();

// The FileVersion text of the English (United States) translations, with every
// comma made a full stop, or "Unknown" when there is none. Null means the
// module has no version block.
std::string fileVersionString(const VersionBlock *block);

} // namespace zel::usb
