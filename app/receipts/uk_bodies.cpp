/*
 * Maps a retail button's object name to its UK-edition action. The returned function captures jobs
 * and logos by reference, so both must outlive it.
 */
#include "uk_bodies.h"

#include "shell/job_context.h"
#include "shell/logo_downloader.h"
#include "uk_samples.h"

namespace zel {

std::function<void()> ukBodyOf(JobContext &jobs, LogoDownloader &logos, std::string_view objectName)
{
    if (objectName == "CmdRect")
        return [&logos] {
            DownloadUkLogos(
                [&logos](const std::string &path, std::uint8_t code) { logos.DownloadLogo(path, code); },
                logos.programFolder());
        };
    if (objectName == "CmdRectLogo")
        return [&jobs] { PrintUkLogo(jobs.link()); };
    if (objectName == "CmdDblRect")
        return [&jobs] { PrintUkPostageSlip(jobs.link()); };
    if (objectName == "CmdLong")
        return [&jobs, &logos] { PrintUkLicenceSlip(jobs.link(), jobs.prompter(), logos.programFolder()); };
    // An empty function tells the caller that this button has no UK body.
    return {};
}

} // namespace zel
