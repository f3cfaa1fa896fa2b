// The per-user settings store of the connection settings: an INI file under
// the user's configuration folder, one file per application name.
#pragma once

#include "link/connection_settings.h"
#include "shell/settings_texts.h"

#include <QString>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zel {

// "Zel\Demos\" + model + "Demo", the store's application name for a model.
std::string applicationNameFor(std::string_view modelName);

// The INI file of an application name: its backslash parts become folders
// under the configuration folder ($XDG_CONFIG_HOME or ~/.config). Characters
// outside letters, digits, blank, '-', '_' and '.' become '_', and "." or ".."
// parts are dropped, so a name never leaves that folder.
QString settingsFilePath(std::string_view applicationName);

class SettingsStore
{
public:
    // The program keeps one store for the whole run, named after the start
    // model, so what the settings dialog saves is what the next start reads.
    explicit SettingsStore(std::string applicationName);
    // A store that start-up names once the start model is known.
    SettingsStore() = default;
    void useApplicationName(std::string applicationName);

    const std::string &applicationName() const { return applicationName_; }
    QString filePath() const { return filePath_; }

    // Reads the eight keys; a missing or empty one gets its default written
    // back and used. Unrecognised texts read as a freshly loaded program's
    // values (see interpretStoredText). A file that is not a regular file
    // (a named pipe, a device), or whose lock "<file>.lock" is there and is
    // none, is not opened: every key takes its default. So it is when
    // defaults are due to be written back and another holds the lock beyond
    // a short time; nothing is written then.
    ConnectionSettings readAtStartUp();

    // Writes the keys' texts of `settings`, in the given order. Returns false
    // when the file could not be written, is not a regular file, has a lock
    // path that is none, or has a lock another holds beyond a short time.
    bool save(std::initializer_list<SettingKey> keys, const ConnectionSettings &settings);

    // The stored text of one key, "" when missing (for tests and diagnostics).
    std::string storedText(SettingKey key) const;

private:
    std::string applicationName_;
    QString filePath_;
};

} // namespace zel
