// Storing logos in the printer from files: a logo download file under a logo
// number, sent in paced 200-byte chunks, and the logo bitmap as logo 29, in
// 256-byte blocks. Both show the "Downloading..." window while they work and
// report a file they cannot read in a box of their own.
#pragma once

#include "logo_file.h"

#include <cstdint>
#include <functional>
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
    // How a logo file is read whole before its first byte is sent.
    std::function<LogoFileContents(const std::string &path)> readFile = readLogoFile;
};

inline constexpr std::size_t logoChunkSize = 200;
inline constexpr std::size_t logoBitmapBlockSize = 256;
// The pause after each chunk on the TCP and USB links.
inline constexpr std::int32_t logoChunkPauseMs = 40;

// Sends 1D 23 code, then the file at `path` unchanged. The file is read whole
// before anything is sent, so a file that cannot be read, or is larger than
// any logo, leaves the printer holding no logo select and no part of a logo;
// the "Logo Error" box tells the operator. The logo select and the chunks are
// one command: a connection lost in the pauses between them is not made
// again, and ConnectionLost ends the job, so no part of the file reaches a
// printer that restarted.
void DownloadLogo(const LogoDownloadServices &services, const std::string &path, std::uint8_t code);

// Sends the logo bitmap named by sLogoFile as logo 29 (1D 23 1D, then 1B,
// then the file), read whole first. A file that cannot be read shows the
// "Internal error downloading logo " box, one larger than any logo the
// "Logo Error" box; nothing is sent then.
void openlogo(const LogoDownloadServices &services, const std::string &sLogoFile);

// The boxes of a file the downloads cannot read.
Message logoFileMissingMessage(const std::string &path);
Message logoFileUnreadableMessage(const std::string &path);
Message logoFileTooLargeMessage(const std::string &path);
Message logoInternalErrorMessage(int errorNumber, const std::string &description);

} // namespace zel
