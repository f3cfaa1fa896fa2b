// Registration scripts: a tree of keys with string values, written into a hive
// on registration and taken out again by each key's removal rule.
#pragma once

#include "registry/registry.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zel::registry {

enum class Removal {
    Remove,      // taken out on unregistration, unless someone else put subkeys under it
    NeverRemove, // shared key such as CLSID: left in place while anything else is in it
    ForceRemove, // taken out with everything below it; also cleared before registering
};

struct ScriptKey
{
    using Values = std::vector<std::pair<std::string, std::string>>;

    ScriptKey(std::string name, Values values = {}, Removal removal = Removal::Remove,
              std::vector<ScriptKey> subkeys = {})
        : name(std::move(name)), values(std::move(values)), removal(removal), subkeys(std::move(subkeys))
    {}

    std::string name; // relative to the parent key
    Values values;    // "" names the default value
    Removal removal;
    std::vector<ScriptKey> subkeys;
};

using Script = std::vector<ScriptKey>;

// Replacements map a name such as "MODULE" to the text that stands for %MODULE%.
using Replacements = std::map<std::string, std::string>;

void registerScript(Hive &hive, const Script &script, const Replacements &replacements);
void unregisterScript(Hive &hive, const Script &script);

} // namespace zel::registry
