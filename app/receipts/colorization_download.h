// Sends the colorization file to the printer: a batch command file read
// through the bitmap library in chunks of at most 100 bytes, with a wait for
// the printer at every pause the file marks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zel {

class DownloadWindow;
class KvBmpBatchReader;
class PrinterLink;
class Prompter;

// The three batch readers of the bitmap library, as the download calls them.
struct BatchReaderCalls
{
    std::function<std::int32_t(const std::string &path)> openForRead; // a handle, or -1
    // 1 with a chunk (length in: wanted, out: delivered; pause 1 for a
    // pause), 0 at the end or after a read error.
    std::function<std::int32_t(std::int32_t handle, char *buffer, std::int32_t &length, std::int32_t &pause)>
        read;
    std::function<std::int32_t(std::int32_t handle)> close;
    // The boxes the library has shown so far: a read that ends with one
    // failed, where a read that ends without one reached the end of the file.
    std::function<std::size_t()> boxesShown;
};

BatchReaderCalls batchReaderCalls(KvBmpBatchReader &reader);

enum class ColorizationDownload {
    Sent,       // read to its end
    NotOpened,  // the library reported it; nothing was sent
    ReadFailed, // the library reported a read error; what was sent before it stays sent
    BadChunk,   // the library delivered more than was asked; reported, the rest not sent
};

// The file's chunks in order, each in one transmit; a pause is waited out
// and then sent as the library delivers it (31 zero bytes). The download
// window names the file meanwhile; it is unloaded and the handle closed on
// every way out.
ColorizationDownload downloadColorizationFile(PrinterLink &link, Prompter &prompter,
                                              DownloadWindow &frmWriteMsg, const BatchReaderCalls &reader,
                                              const std::string &path);

} // namespace zel
