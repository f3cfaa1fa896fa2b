/*
 * Writes a registration script's key tree into a hive and takes it out again. Both walks go depth
 * first, joining names with backslashes from an empty parent. Registration clears ForceRemove keys
 * first, creates each key and sets every value as a string after %NAME% replacement.
 * Unregistration visits children before their parent, so a parent only decides whether to go once
 * its own subkeys are gone.
 */
#include "registry/registration_script.h"

namespace zel::registry {
namespace {

std::string replaced(const std::string &text, const Replacements &replacements)
{
    std::string result = text;
    for (const auto &[name, by] : replacements) {
        const std::string marker = "%" + name + "%";
        // The search resumes after the inserted text, so a replacement that itself contains the
        // marker is not expanded again.
        for (auto at = result.find(marker); at != std::string::npos; at = result.find(marker, at + by.size()))
            result.replace(at, marker.size(), by);
    }
    return result;
}

std::string joined(const std::string &parent, const std::string &name)
{
    return parent.empty() ? name : parent + "\\" + name;
}

void registerKey(Hive &hive, const std::string &parent, const ScriptKey &key,
                 const Replacements &replacements)
{
    const std::string path = joined(parent, key.name);
    if (key.removal == Removal::ForceRemove)
        hive.deleteKey(path);
    hive.createKey(path);
    for (const auto &[name, text] : key.values)
        hive.setValue(path, name, Value::string(replaced(text, replacements)));
    for (const ScriptKey &subkey : key.subkeys)
        registerKey(hive, path, subkey, replacements);
}

void unregisterKey(Hive &hive, const std::string &parent, const ScriptKey &key)
{
    const std::string path = joined(parent, key.name);
    if (key.removal == Removal::ForceRemove) {
        hive.deleteKey(path);
        return;
    }
    for (const ScriptKey &subkey : key.subkeys)
        unregisterKey(hive, path, subkey);
    // A key that still has subkeys stays, whatever its removal rule; these may be keys
    // unregistration left or keys put there by others.
    if (!hive.subkeys(path).empty())
        return;
    // values is null when the key is not in the hive; then only a Remove key reaches deleteKey.
    const Hive::Values *values = hive.values(path);
    // A shared key that registration made for this script alone goes too.
    if (key.removal == Removal::Remove || (values && values->empty()))
        hive.deleteKey(path);
}

} // namespace

void registerScript(Hive &hive, const Script &script, const Replacements &replacements)
{
    for (const ScriptKey &key : script)
        registerKey(hive, "", key, replacements);
}

void unregisterScript(Hive &hive, const Script &script)
{
    for (const ScriptKey &key : script)
        unregisterKey(hive, "", key);
}

} // namespace zel::registry
