// Storing logos from the program's Logo folder, with the "Downloading..."
// window: what the jobs that store logos use.
#pragma once

#include "shell/frm_write_msg.h"
#include "shell/logo_download.h"

#include <utility>

namespace zel {

struct GlobalDefs;

class LogoDownloader
{
public:
    // openlogo reads sLogoFile from `defs` at each call.
    LogoDownloader(PrinterLink &link, Prompter &prompter, BusyPointer &busy, const GlobalDefs &defs);

    void DownloadLogo(const std::string &path, std::uint8_t code);
    // Sends the logo bitmap named by sLogoFile.
    void openlogo();
    QtDownloadWindow &frmWriteMsg() { return frmWriteMsg_; }

    // The folder that holds Logo/: the executable's folder unless set.
    std::string programFolder() const;
    void setProgramFolder(std::string folder) { programFolder_ = std::move(folder); }

private:
    PrinterLink &link_;
    Prompter &prompter_;
    BusyPointer &busy_;
    const GlobalDefs &defs_;
    QtDownloadWindow frmWriteMsg_;
    std::string programFolder_;
};

} // namespace zel
