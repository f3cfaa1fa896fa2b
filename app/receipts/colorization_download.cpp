/*
 * Streams a batch command file from the bitmap library to the printer, chunk by chunk.
 * batchReaderCalls wraps a KvBmpBatchReader's three batch functions and its box count in
 * callables. downloadColorizationFile drives those callables. It shows the window and opens the
 * file. It then loops: read into a fresh blank buffer, wait out any pause, stop when the read
 * returns 0, reject an out-of-range length, and otherwise transmit exactly the delivered bytes.
 * Two ScopeEnd guards undo the window and the handle on every return.
 */
#include "colorization_download.h"

#include "kvbmp_loader.h"
#include "link/printer_link.h"
#include "link/prompter.h"
#include "link/scope_end.h"
#include "shell/download_window.h"

namespace zel {
namespace {

// The length asked for on each read, and the bound that a delivered length must not exceed;
// anything larger ends the download as BadChunk.
constexpr std::int32_t chunkLength = 100;
// The buffer is ten bytes longer than a chunk, filled with blanks before each read.
constexpr std::size_t bufferLength = 110;

Message badChunkMessage(const std::string &path, std::int32_t length)
{
    return {"The colorization file " + path + " could not be read: the bitmap library returned " +
                std::to_string(length) + " bytes where at most " + std::to_string(chunkLength) +
                " were asked.\nThe download stopped.",
            "Legacy Colorization", MessageIcon::Exclamation, MessageButtons::Ok};
}

} // namespace

// The lambdas hold `reader` by reference, so the reader must outlive the returned calls.
BatchReaderCalls batchReaderCalls(KvBmpBatchReader &reader)
{
    return {
        [&reader](const std::string &path) { return reader.BatchOpenForRead(path); },
        [&reader](std::int32_t handle, char *buffer, std::int32_t &length, std::int32_t &pause) {
            return reader.BatchRead(handle, buffer, length, pause);
        },
        [&reader](std::int32_t handle) { return reader.BatchClose(handle); },
        [&reader] { return reader.boxesShown(); },
    };
}

ColorizationDownload downloadColorizationFile(PrinterLink &link, Prompter &prompter,
                                              DownloadWindow &frmWriteMsg, const BatchReaderCalls &reader,
                                              const std::string &path)
{
    frmWriteMsg.show(path);
    ScopeEnd unload([&frmWriteMsg] { frmWriteMsg.unload(); });
    const std::int32_t handle = reader.openForRead(path);
    if (handle == -1)
        return ColorizationDownload::NotOpened;
    // Declared after `unload`, so it is destroyed first: the handle is closed before the window
    // unloads. A failed open returns before this guard exists, so close is never called with -1,
    // while the window is still unloaded.
    ScopeEnd closing([&reader, handle] { reader.close(handle); });
    // A later read that returns 0 with the same count is taken as the end of the file. If the
    // count has grown, the library showed a box during the reads, and the download is ReadFailed.
    const std::size_t boxesAtOpen = reader.boxesShown();
    for (;;) {
        std::int32_t length = chunkLength;
        std::int32_t pause = 0;
        std::string buffer(bufferLength, ' ');
        const std::int32_t result = reader.read(handle, buffer.data(), length, pause);
        // This is checked before the result, so a pause reported with the final read is still
        // waited out before returning.
        if (pause != 0)
            link.WaitForPrinter();
        if (result == 0)
            return reader.boxesShown() == boxesAtOpen ? ColorizationDownload::Sent
                                                      : ColorizationDownload::ReadFailed;
        if (length < 0 || length > chunkLength) {
            prompter.show(badChunkMessage(path, length));
            return ColorizationDownload::BadChunk;
        }
        // Only the delivered bytes go out. For a length of 37, the first 37 characters are sent
        // and the trailing blanks stay behind.
        link.Transmit(buffer.substr(0, static_cast<std::size_t>(length)));
        link.letEventsRun();
    }
}

} // namespace zel
