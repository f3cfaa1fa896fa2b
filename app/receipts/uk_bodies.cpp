#include "uk_bodies.h"

#include "shell/demo_main.h"
#include "uk_samples.h"

namespace zel {

std::function<void()> ukBodyOf(DemoMain &main, std::string_view objectName)
{
    if (objectName == "CmdRect")
        return [&main] {
            DownloadUkLogos(
                [&main](const std::string &path, std::uint8_t code) { main.DownloadLogo(path, code); },
                main.programFolder());
        };
    if (objectName == "CmdRectLogo")
        return [&main] { PrintUkLogo(main.link()); };
    if (objectName == "CmdDblRect")
        return [&main] { PrintUkPostageSlip(main.link()); };
    if (objectName == "CmdLong")
        return [&main] { PrintUkLicenceSlip(main.link(), main.prompter(), main.programFolder()); };
    return {};
}

} // namespace zel
