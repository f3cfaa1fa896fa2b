// Storing logos in the printer from files: a logo download file under a logo
// number, sent in paced 200-byte chunks, and the logo bitmap as logo 29, in
// 256-byte blocks. Both show the "Downloading..." window while they work and
// report a file they cannot read in a box of their own.
#pragma once

#include <cstdint>
#include <string>

namespace zel {

class BusyPointer;
class DownloadWindow;
class PrinterLink;
class Prompter;
struct Message;

struct LogoDownloadServices
{
    PrinterLink &link;
    Prompter &prompter;
    BusyPointer &busy; // the hourglass while a download runs
    DownloadWindow &frmWriteMsg;
};

inline constexpr std::size_t logoChunkSize = 200;
inline constexpr std::size_t logoBitmapBlockSize = 256;
// The pause after each chunk on the TCP and USB links.
inline constexpr std::int32_t logoChunkPauseMs = 40;

// Sends 1D 23 code, then the file at `path` unchanged. The file is opened
// before anything is sent, so a file that cannot be read leaves the printer
// waiting for no logo data; the "Logo Error" box tells the operator.
void DownloadLogo(const LogoDownloadServices &services, const std::string &path, std::uint8_t code);

// Sends the logo bitmap named by sLogoFile as logo 29 (1D 23 1D, then 1B,
// then the file). A failure shows the "Internal error downloading logo " box.
void openlogo(const LogoDownloadServices &services, const std::string &sLogoFile);

// The boxes of a file the downloads cannot read.
Message logoFileMissingMessage(const std::string &path);
Message logoFileUnreadableMessage(const std::string &path);
Message logoInternalErrorMessage(int errorNumber, const std::string &description);

} // namespace zel
