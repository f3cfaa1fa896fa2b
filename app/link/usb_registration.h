// The command that registers the USB port control, as the operator types it:
// the registration tool and the control's library by their absolute paths.
#pragma once

#include <filesystem>
#include <string>

namespace zel {

// Installed, the tool and the library sit beside the program; in the build
// tree they are where the build put them.
std::string usbRegistrationCommand(const std::filesystem::path &programFolder);

} // namespace zel
