/*
 * Builds the shell command line that registers the USB control. The tool and library paths come
 * from the program folder when both files exist there, and otherwise from the paths fixed at build
 * time; each path is quoted only when it needs to be.
 */
#include "usb_registration.h"

#include <algorithm>
#include <string_view>

namespace zel {
namespace {

namespace fs = std::filesystem;

constexpr const char *toolName = "zel-regsvr";
constexpr const char *libraryName = "libZelUsb.so";

bool isShellSafe(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("/._+-,:@%").find(c) != std::string_view::npos;
}

// A path as one word of a shell command line: quoted when it holds anything
// the shell would take apart.
std::string shellWord(const std::string &path)
{
    // An empty path still gets quoted, as '', so it stays a word of its own.
    if (!path.empty() && std::all_of(path.begin(), path.end(), isShellSafe))
        return path;
    std::string quoted = "'";
    for (char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

std::string usbRegistrationCommand(const fs::path &programFolder)
{
    fs::path tool = ZEL_BUILT_REGSVR;
    fs::path library = ZEL_BUILT_USB_LIBRARY;
    std::error_code error;
    // Both files must be there before either is taken. The error_code keeps is_regular_file from
    // throwing, so an unreadable folder counts as missing.
    if (!programFolder.empty() && fs::is_regular_file(programFolder / toolName, error) &&
        fs::is_regular_file(programFolder / libraryName, error)) {
        tool = programFolder / toolName;
        library = programFolder / libraryName;
    }
    return shellWord(tool.string()) + " " + shellWord(library.string());
}

} // namespace zel
