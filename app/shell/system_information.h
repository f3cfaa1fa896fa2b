// The about box's "System Info..." button: the system information tool is
// found through two values of the machine-wide registry root and started
// without a shell.
#pragma once

#include "registry/registry.h"

#include <functional>
#include <string>
#include <vector>

namespace zel {

class Prompter;

inline constexpr const char *msinfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
inline constexpr const char *sharedToolsLocationKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
inline constexpr const char *msinfoProgramName = "MSINFO32.EXE";
inline constexpr const char *sysInfoUnavailable = "System Information Is Unavailable At This Time";

// Reads value SubKeyRef of key KeyName into KeyVal: a string as its text
// without a terminating NUL, a double word in decimal; a value of another
// type leaves KeyVal as it was. False, with KeyVal emptied, when the key or
// the value cannot be read.
bool GetKeyValue(const registry::Registry &hives, registry::Root KeyRoot, const std::string &KeyName,
                 const std::string &SubKeyRef, std::string &KeyVal);

// Starts a program with its arguments, detached from this process and
// without a shell; false when it could not be started.
using CommandStarter =
    std::function<bool(const std::string &program, const std::vector<std::string> &arguments)>;
bool startDetached(const std::string &program, const std::vector<std::string> &arguments);

// Starts the tool named by the "PATH" value (a command line, split into
// program and arguments by its blanks and quotes), else the program file in the
// folder named by the "MSINFO" value; shows the unavailability box when
// neither is there or the start fails.
void StartSysInfo(const registry::Registry &hives, const CommandStarter &start, Prompter &prompter);

} // namespace zel
