#include "logo_download.h"

#include "download_window.h"
#include "link/busy_pointer.h"
#include "link/commands.h"
#include "link/printer_link.h"
#include "link/prompter.h"
#include "link/scope_end.h"
#include "link/timer_waits.h"
#include "program_version.h"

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
// once the link is no longer busy.
void sendPacedChunks(PrinterLink &link, const Bytes &file)
{
    for (std::size_t offset = 0; offset < file.size(); offset += logoChunkSize) {
        link.Transmit(file.substr(offset, logoChunkSize));
        if (pausesAfterChunks(link.commMode()))
            pauseOnTimer1(link, logoChunkPauseMs);
    }
}

// Full 256-byte blocks while more than one block is left, then the rest
// (1 to 256 bytes) as one tail.
void sendBlocksAndTail(PrinterLink &link, const Bytes &file)
{
    std::size_t sent = 0;
    for (std::size_t c = logoBitmapBlockSize; c < file.size(); c += logoBitmapBlockSize) {
        link.Transmit(file.substr(sent, logoBitmapBlockSize));
        sent += logoBitmapBlockSize;
        link.letEventsRun();
    }
    if (sent < file.size())
        link.Transmit(file.substr(sent));
}

// The box of a file that was not read whole; the downloads send nothing then.
Message downloadFailureMessage(const LogoFileContents &file, const std::string &path)
{
    if (file.tooLarge)
        return logoFileTooLargeMessage(path);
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

Message logoFileTooLargeMessage(const std::string &path)
{
    return {"File  " + path + "is too large for a logo. ", "Logo Error", MessageIcon::Information,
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
        const LogoFileContents file = services.readFile(path);
        if (!file.read())
            return downloadFailureMessage(file, path);
        link.sendInPieces([&] {
            link.Transmit(cmd::logoSelect(code));
            sendPacedChunks(link, file.data);
        });
        link.Timer1().setInterval(timerRestIntervalMs);
        while (link.CommIsBusy())
            link.waitStep();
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
        const LogoFileContents file = services.readFile(sLogoFile);
        if (file.tooLarge)
            return logoFileTooLargeMessage(sLogoFile);
        if (file.error != 0)
            return logoInternalErrorMessage(file.error, std::strerror(file.error));
        link.Transmit(cmd::logoSelect(0x1D));
        link.Transmit(byte(0x1B));
        sendBlocksAndTail(link, file.data);
        link.WaitForPrinter();
        return std::nullopt;
    });
}

} // namespace zel
