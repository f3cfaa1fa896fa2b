#include "uk_bodies.h"

#include "shell/demo_main.h"
#include "uk_samples.h"

namespace zel {

std::function<void()> ukBodyOf(DemoMain &main, std::string_view objectName)
{
    if (objectName == "CmdRect")
        return [&main] {
            DownloadUkLogos(
                [&main](const std::string &path, std::uint8_t code) { main.logos().DownloadLogo(path, code); },
                main.logos().programFolder());
        };
    if (objectName == "CmdRectLogo")
        return [&main] { PrintUkLogo(main.link()); };
    if (objectName == "CmdDblRect")
        return [&main] { PrintUkPostageSlip(main.link()); };
    if (objectName == "CmdLong")
        return [&main] { PrintUkLicenceSlip(main.link(), main.prompter(), main.logos().programFolder()); };
    return {};
}

} // namespace zel
