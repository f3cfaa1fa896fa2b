#include "logo_download.h"

#include "download_window.h"
#include "link/busy_pointer.h"
#include "link/commands.h"
#include "link/printer_link.h"
#include "link/prompter.h"
#include "link/scope_end.h"
#include "link/timer_waits.h"
#include "logo_file.h"
#include "program_version.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>

namespace zel {
namespace {

constexpr std::int32_t timerRestIntervalMs = 1000;
constexpr std::int32_t settleTenths = 10;

// Runs `send` with the download window naming `path` and the hourglass,
// both released on every way out, then shows the box of the failure `send`
// returns, if any.
void runDownload(const LogoDownloadServices &services, const std::string &path,
                 const std::function<std::optional<Message>()> &send)
{
    std::optional<Message> failure;
    {
        HourglassHold hourglass(services.busy);
        services.frmWriteMsg.show(path);
        ScopeEnd unload([&services] { services.frmWriteMsg.unload(); });
        failure = send();
    }
    if (failure)
        services.prompter.show(*failure);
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
    runDownload(services, path, [&]() -> std::optional<Message> {
        LogoFile file(path);
        if (file.error() != 0)
            return failureMessageFor(file, path);
        link.Transmit(cmd::logoSelect(code));
        if (!sendPacedChunks(link, file))
            return logoFileUnreadableMessage(path);
        link.Timer1().setInterval(timerRestIntervalMs);
        while (link.CommIsBusy())
            link.waitStep();
        file.close();
        link.WaitTime(settleTenths);
        return std::nullopt;
    });
}

void openlogo(const LogoDownloadServices &services, const std::string &sLogoFile)
{
    PrinterLink &link = services.link;
    link.PurgeInComm();
    link.PurgeOutComm();
    runDownload(services, sLogoFile, [&]() -> std::optional<Message> {
        LogoFile file(sLogoFile);
        if (file.error() == 0) {
            link.Transmit(cmd::logoSelect(0x1D));
            link.Transmit(byte(0x1B));
            if (sendBlocksAndTail(link, file)) {
                file.close();
                link.WaitForPrinter();
                return std::nullopt;
            }
        }
        return logoInternalErrorMessage(file.error(), std::strerror(file.error()));
    });
}

} // namespace zel
