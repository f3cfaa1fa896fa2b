/*
 * Locates and starts the system information tool from two registry values, with a message box as
 * the fallback. StartSysInfo calls startFromRegistry, which reads the values through GetKeyValue.
 * It then hands the program to the injected CommandStarter, either as a split command line or as a
 * file path first checked on disk. Registry errors count as a missing value, and any
 * std::exception thrown further on is caught, so every failure ends in the one box.
 */
#include "system_information.h"

#include "link/prompter.h"
#include "program_version.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <filesystem>

namespace zel {
namespace {

std::string decimalOfDword(const std::string &data)
{
    std::uint32_t number = 0;
    for (std::size_t i = 0; i < 4 && i < data.size(); ++i)
        number |= std::uint32_t(static_cast<unsigned char>(data[i])) << (8 * i);
    return std::to_string(number);
}

bool startCommandLine(const std::string &commandLine, const CommandStarter &start)
{
    // splitCommand honours quotes, so a quoted path with blanks stays one word; the first word is
    // the program and the rest are its arguments.
    const QStringList words = QProcess::splitCommand(QString::fromStdString(commandLine));
    if (words.isEmpty())
        return false;
    std::vector<std::string> arguments;
    for (qsizetype i = 1; i < words.size(); ++i)
        arguments.push_back(words[i].toStdString());
    return start(words.front().toStdString(), arguments);
}

bool startIfPresent(const std::filesystem::path &file, const CommandStarter &start)
{
    std::error_code error;
    // The error_code overload does not throw; a missing or non-regular file gives false without
    // calling start.
    return std::filesystem::is_regular_file(file, error) && start(file.string(), {});
}

} // namespace

bool GetKeyValue(const registry::Registry &hives, registry::Root KeyRoot, const std::string &KeyName,
                 const std::string &SubKeyRef, std::string &KeyVal)
{
    std::optional<registry::Value> value;
    try {
        value = hives.value(KeyRoot, KeyName, SubKeyRef);
    } catch (const registry::RegistryError &) {
        // A registry error is treated exactly like a missing value.
        value.reset();
    }
    if (!value) {
        KeyVal.clear();
        return false;
    }
    switch (value->type) {
    case registry::ValueType::String:
        KeyVal = value->data;
        // Only one terminating NUL is dropped.
        if (!KeyVal.empty() && KeyVal.back() == '\0')
            KeyVal.pop_back();
        break;
    case registry::ValueType::Dword:
        KeyVal = decimalOfDword(value->data);
        break;
    case registry::ValueType::Binary:
        // A binary value still counts as found, with KeyVal left unchanged.
        break;
    }
    return true;
}

bool startDetached(const std::string &program, const std::vector<std::string> &arguments)
{
    QStringList list;
    for (const std::string &argument : arguments)
        list << QString::fromStdString(argument);
    return QProcess::startDetached(QString::fromStdString(program), list);
}

namespace {

// The tool named by the registry, started; false when neither value names one.
bool startFromRegistry(const registry::Registry &hives, const CommandStarter &start)
{
    using registry::Root;
    std::string found;
    // Once PATH is found its outcome is final, and a failed start does not fall back to the MSINFO
    // folder. An empty or binary PATH leaves an empty command line, which returns false.
    if (GetKeyValue(hives, Root::LocalMachine, msinfoKey, "PATH", found))
        return startCommandLine(found, start);
    if (GetKeyValue(hives, Root::LocalMachine, sharedToolsLocationKey, "MSINFO", found))
        return startIfPresent(std::filesystem::path(found) / msinfoProgramName, start);
    return false;
}

} // namespace

void StartSysInfo(const registry::Registry &hives, const CommandStarter &start, Prompter &prompter)
{
    // This stays false if startFromRegistry throws, so the box is shown.
    bool started = false;
    // Any failure of the look-up or the start ends in the one box.
    try {
        started = startFromRegistry(hives, start);
    } catch (const std::exception &) {
    }
    if (!started)
        prompter.show(Message{sysInfoUnavailable, programTitle});
}

} // namespace zel
