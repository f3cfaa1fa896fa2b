/*
 * Binds a link, prompter, hourglass and GlobalDefs once, and hands each download to the free
 * functions of logo_download.h, building their services afresh per call around this object's own
 * download window.
 */
#include "logo_downloader.h"

#include "shell/global_defs.h"

#include <QCoreApplication>

namespace zel {

LogoDownloader::LogoDownloader(PrinterLink &link, Prompter &prompter, BusyPointer &busy,
                               const GlobalDefs &defs)
    : link_(link), prompter_(prompter), busy_(busy), defs_(defs)
{}

void LogoDownloader::DownloadLogo(const std::string &path, std::uint8_t code)
{
    // readFile is left out of the braces, so its default, readLogoFile, reads the file.
    zel::DownloadLogo({link_, prompter_, busy_, frmWriteMsg_}, path, code);
}

void LogoDownloader::openlogo()
{
    zel::openlogo({link_, prompter_, busy_, frmWriteMsg_}, defs_.sLogoFile);
}

std::string LogoDownloader::programFolder() const
{
    return programFolder_.empty() ? QCoreApplication::applicationDirPath().toStdString() : programFolder_;
}

} // namespace zel
