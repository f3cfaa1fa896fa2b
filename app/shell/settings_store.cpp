#include "settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

namespace zel {
namespace {

QString safePathPart(std::string_view part)
{
    QString safe;
    for (char c : part) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == ' ' || c == '-' || c == '_' || c == '.';
        safe += plain ? QChar(c) : QChar('_');
    }
    return safe;
}

QString qualifiedKey(SettingKey key)
{
    return QString::fromLatin1(settingsSection.data(), settingsSection.size()) + '/' +
           QString::fromLatin1(keyName(key).data(), keyName(key).size());
}

// A value the store holds as text; a hand-edited line that INI reads as a
// list (it has a comma) is no recognised text, but not empty either.
std::string textOf(const QVariant &value)
{
    if (!value.isValid())
        return {};
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(',').toStdString();
    return value.toString().toStdString();
}

// How long a save, or start-up writing defaults back, waits for the lock of
// the settings file that another holds.
constexpr std::chrono::milliseconds lockPatience{300};

// QSettings writes a file under the lock "<file>.lock" and waits for that
// lock without end: a named pipe there would hold it in open(), a folder
// would be tried for ever. Reading takes no lock.
QString lockPathOf(const QString &path)
{
    return path + ".lock";
}

// A settings file that is there but is no regular file (a named pipe, a
// device) would hold the program in its open or its reads for ever, and so
// would a lock path that is no regular file when the file is written: such a
// file is never opened, start-up takes the defaults and saving fails.
bool notARegularFile(const QString &path)
{
    for (const QFileInfo &entry : {QFileInfo(path), QFileInfo(lockPathOf(path))})
        if ((entry.exists() || entry.isSymLink()) && !entry.isFile())
            return true;
    return false;
}

// Whether QSettings would wait for the lock when it writes: another holds it
// and it was not freed within the patience. A lock that cannot be made at all
// (a folder without write rights) holds nothing up; the write itself fails.
bool lockIsHeld(const QString &path)
{
    QLockFile lock(lockPathOf(path));
    if (lock.tryLock(lockPatience))
        return false; // freed again at once, for QSettings to take
    return lock.error() == QLockFile::LockFailedError;
}

ConnectionSettings defaultSettings()
{
    ConnectionSettings settings;
    for (SettingKey key : keysInInterpretOrder)
        interpretStoredText(key, defaultText(key), settings);
    return settings;
}

} // namespace

std::string applicationNameFor(std::string_view modelName)
{
    return "Zel\\Demos\\" + std::string(modelName) + "Demo";
}

QString settingsFilePath(std::string_view applicationName)
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    std::size_t start = 0;
    while (start <= applicationName.size()) {
        std::size_t end = applicationName.find('\\', start);
        if (end == std::string_view::npos)
            end = applicationName.size();
        const QString part = safePathPart(applicationName.substr(start, end - start));
        if (!part.isEmpty() && part != "." && part != "..")
            path += '/' + part;
        start = end + 1;
    }
    return path + ".ini";
}

SettingsStore::SettingsStore(std::string applicationName)
    : applicationName_(std::move(applicationName)), filePath_(settingsFilePath(applicationName_))
{}

void SettingsStore::useApplicationName(std::string applicationName)
{
    applicationName_ = std::move(applicationName);
    filePath_ = settingsFilePath(applicationName_);
}

ConnectionSettings SettingsStore::readAtStartUp()
{
    if (notARegularFile(filePath_))
        return defaultSettings();
    QDir().mkpath(QFileInfo(filePath_).path());
    QSettings store(filePath_, QSettings::IniFormat);
    std::array<std::string, 8> texts;
    for (SettingKey key : keysInReadOrder)
        texts[static_cast<std::size_t>(key)] = textOf(store.value(qualifiedKey(key)));
    const bool writesDefaults =
        std::any_of(texts.begin(), texts.end(), [](const std::string &text) { return text.empty(); });
    if (writesDefaults && lockIsHeld(filePath_))
        return defaultSettings();

    ConnectionSettings settings;
    for (SettingKey key : keysInInterpretOrder) {
        std::string &text = texts[static_cast<std::size_t>(key)];
        if (text.empty()) {
            text = std::string(defaultText(key));
            store.setValue(qualifiedKey(key), QString::fromStdString(text));
        }
        interpretStoredText(key, text, settings);
    }
    store.sync();
    return settings;
}

bool SettingsStore::save(std::initializer_list<SettingKey> keys, const ConnectionSettings &settings)
{
    if (notARegularFile(filePath_) || lockIsHeld(filePath_))
        return false;
    QDir().mkpath(QFileInfo(filePath_).path());
    QSettings store(filePath_, QSettings::IniFormat);
    for (SettingKey key : keys)
        store.setValue(qualifiedKey(key), QString::fromStdString(zel::storedText(key, settings)));
    store.sync();
    return store.status() == QSettings::NoError;
}

std::string SettingsStore::storedText(SettingKey key) const
{
    if (notARegularFile(filePath_))
        return {};
    QSettings store(filePath_, QSettings::IniFormat);
    return textOf(store.value(qualifiedKey(key)));
}

} // namespace zel
