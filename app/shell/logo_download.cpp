#include "logo_download.h"

#include "download_window.h"
#include "link/busy_pointer.h"
#include "link/commands.h"
#include "link/printer_link.h"
#include "link/prompter.h"
#include "logo_file.h"
#include "program_version.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace zel {
namespace {

constexpr std::int32_t timerRestIntervalMs = 1000;
constexpr std::int32_t settleTenths = 10;

// Shows the download window for as long as it lives, so every way out of a
// download unloads it.
class DownloadWindowShown
{
public:
    DownloadWindowShown(DownloadWindow &window, const std::string &path) : window_(window)
    {
        window_.show(path);
    }
    ~DownloadWindowShown() { window_.unload(); }
    DownloadWindowShown(const DownloadWindowShown &) = delete;
    DownloadWindowShown &operator=(const DownloadWindowShown &) = delete;

private:
    DownloadWindow &window_;
};

// A fixed pause on Timer1, letting events run.
void pauseOnTimer1(PrinterLink &link, std::int32_t ms)
{
    link.Timer1().setInterval(ms);
    link.Timer1().setEnabled(true);
    while (link.Timer1().Enabled())
        link.waitStep();
}

bool pausesAfterChunks(CommMode mode)
{
    return mode == CommMode::Ethernet || mode == CommMode::Usb;
}

// The file after its logo select, in chunks of at most 200 bytes, each sent
// once the link is no longer busy; false when the file could not be read.
bool sendPacedChunks(PrinterLink &link, LogoFile &file)
{
    for (std::uint64_t offset = 0; offset < file.length(); offset += logoChunkSize) {
        const auto count =
            static_cast<std::size_t>(std::min<std::uint64_t>(logoChunkSize, file.length() - offset));
        const Bytes chunk = file.read(count);
        if (file.error() != 0)
            return false;
        link.Transmit(chunk);
        if (pausesAfterChunks(link.commMode()))
            pauseOnTimer1(link, logoChunkPauseMs);
    }
    return true;
}

// Full 256-byte blocks while more than one block is left, then the rest
// (1 to 256 bytes) as one tail; false when the file could not be read.
bool sendBlocksAndTail(PrinterLink &link, LogoFile &file)
{
    std::uint64_t sent = 0;
    for (std::uint64_t c = logoBitmapBlockSize; c < file.length(); c += logoBitmapBlockSize) {
        const Bytes block = file.read(logoBitmapBlockSize);
        if (file.error() != 0)
            return false;
        link.Transmit(block);
        sent += block.size();
        link.letEventsRun();
    }
    const Bytes tail = file.read(static_cast<std::size_t>(file.length() - sent));
    if (file.error() != 0)
        return false;
    if (!tail.empty())
        link.Transmit(tail);
    return true;
}

Message failureMessageFor(const LogoFile &file, const std::string &path)
{
    return file.missing() ? logoFileMissingMessage(path) : logoFileUnreadableMessage(path);
}

} // namespace

Message logoFileMissingMessage(const std::string &path)
{
    return {"File  " + path + "could not be found. ", "Logo Error", MessageIcon::Information,
            MessageButtons::Ok};
}

Message logoFileUnreadableMessage(const std::string &path)
{
    return {"File  " + path + "could not be read. ", "Logo Error", MessageIcon::Information,
            MessageButtons::Ok};
}

Message logoInternalErrorMessage(int errorNumber, const std::string &description)
{
    return {"Internal error downloading logo  " + std::to_string(errorNumber) + ": " + description,
            programTitle, MessageIcon::None, MessageButtons::Ok};
}

void DownloadLogo(const LogoDownloadServices &services, const std::string &path, std::uint8_t code)
{
    PrinterLink &link = services.link;
    link.WaitForPrinter();
    link.PurgeInComm();
    link.PurgeOutComm();
    std::optional<Message> failure;
    {
        HourglassHold hourglass(services.busy);
        DownloadWindowShown shown(services.frmWriteMsg, path);
        LogoFile file(path);
        if (file.error() != 0) {
            failure = failureMessageFor(file, path);
        } else {
            link.Transmit(cmd::logoSelect(code));
            if (sendPacedChunks(link, file)) {
                link.Timer1().setInterval(timerRestIntervalMs);
                while (link.CommIsBusy())
                    link.waitStep();
                file.close();
                link.WaitTime(settleTenths);
            } else {
                failure = logoFileUnreadableMessage(path);
            }
        }
    }
    if (failure)
        services.prompter.show(*failure);
}

void openlogo(const LogoDownloadServices &services, const std::string &sLogoFile)
{
    PrinterLink &link = services.link;
    link.PurgeInComm();
    link.PurgeOutComm();
    std::optional<Message> failure;
    {
        HourglassHold hourglass(services.busy);
        DownloadWindowShown shown(services.frmWriteMsg, sLogoFile);
        LogoFile file(sLogoFile);
        if (file.error() == 0) {
            link.Transmit(cmd::logoSelect(0x1D));
            link.Transmit(byte(0x1B));
            if (sendBlocksAndTail(link, file)) {
                file.close();
                link.WaitForPrinter();
            }
        }
        if (file.error() != 0)
            failure = logoInternalErrorMessage(file.error(), std::strerror(file.error()));
    }
    if (failure)
        services.prompter.show(*failure);
}

} // namespace zel
