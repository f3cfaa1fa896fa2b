// Batch command files: printer bytes split by pause markers, written as they
// come and read back chunk by chunk.
#include "KvBmp.h"
#include "batch_chunks.h"
#include "batch_handles.h"
#include "file_access.h"
#include "message_box.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace kvbmp;

namespace {

// Message box titles, one per batch operation.
constexpr const char *kOpenForWriteTitle = "BatchMode Open for Write";
constexpr const char *kOpenForReadTitle = "BatchMode Open for Read";
constexpr const char *kWriteTitle = "BatchMode Write";
constexpr const char *kReadTitle = "BatchMode Read";

// Box texts are formatted into 100 characters.
void showError(long code, const char *title)
{
    // Longer texts are cut by snprintf at 99 characters.
    char text[100];
    std::snprintf(text, sizeof text, "Error #%ld", code);
    showMessage(text, title);
}

// On failure shows the file's error and answers -1; on success takes the descriptor out of File so
// it stays open, and records it so later batch calls accept it.
std::int32_t handOut(File file, const char *title)
{
    if (!file.isOpen()) {
        showError(file.error(), title);
        return -1;
    }
    const int descriptor = file.release();
    rememberBatchHandle(descriptor);
    return descriptor;
}

} // namespace

extern "C" {

std::int32_t BatchOpenForWrite(const char *path)
{
    return handOut(File::createOutput(path, nullptr, Sharing::ReadersAndWriters), kOpenForWriteTitle);
}

std::int32_t BatchOpenForRead(const char *path)
{
    return handOut(File::openExisting(path, Access::ReadOnly, Sharing::ReadersAndWriters), kOpenForReadTitle);
}

std::int32_t BatchWrite(std::int32_t handle, const char *data, std::uint32_t count)
{
    // An empty write succeeds before the handle or data is looked at.
    if (count == 0)
        return 1;
    // Only descriptors this library handed out are written, so a stale number is refused with
    // EBADF.
    if (!isBatchHandle(handle)) {
        showError(EBADF, kWriteTitle);
        return 0;
    }
    if (data == nullptr) {
        showError(EFAULT, kWriteTitle);
        return 0;
    }
    const std::size_t written = writeFully(handle, data, count);
    if (written == count)
        return 1;
    // Nothing written shows errno; a partial write shows how many bytes went out instead.
    if (written == 0) {
        showError(errno, kWriteTitle);
    } else {
        char text[100];
        std::snprintf(text, sizeof text, "Error: Only wrote %ld of %ld bytes", static_cast<long>(written),
                      static_cast<long>(count));
        showMessage(text, kWriteTitle);
    }
    return 0;
}

std::int32_t BatchRead(std::int32_t handle, char *buffer, std::int32_t *length, std::int32_t *pause)
{
    // Cleared first, so every failure leaves pause at 0 when the pointer is given.
    if (pause != nullptr)
        *pause = 0;
    // Below the marker's length a marker could never be seen whole, and a read
    // of a marker's beginning alone would hand out empty chunks for ever.
    if (buffer == nullptr || length == nullptr || pause == nullptr ||
        *length < static_cast<std::int32_t>(kPauseMarker.size())) {
        showError(EINVAL, kReadTitle);
        return 0;
    }
    if (!isBatchHandle(handle)) {
        showError(EBADF, kReadTitle);
        return 0;
    }
    const auto wanted = static_cast<std::size_t>(*length);
    const std::int64_t read = readUpTo(handle, buffer, wanted);
    if (read < 0) {
        showError(errno, kReadTitle);
        return 0;
    }
    // End of file answers 0 without a box, the same result as a failure.
    if (read == 0)
        return 0;
    const auto count = static_cast<std::size_t>(read);
    // A read shorter than asked hands out any trailing marker beginning as plain data.
    const Chunk chunk = cutChunk(reinterpret_cast<const std::uint8_t *>(buffer), count, count == wanted);
    // Seeks back so the next call starts at the cut; e.g. 100 bytes read with a marker at 40 give
    // length 40 and a seek of -60.
    if (chunk.pushBack > 0 && lseek(handle, -static_cast<off_t>(chunk.pushBack), SEEK_CUR) < 0) {
        showError(errno, kReadTitle);
        return 0;
    }
    // A pause chunk's 31 bytes come back zeroed, with pause set to 1.
    if (chunk.pause)
        std::memset(buffer, 0, chunk.length);
    *length = static_cast<std::int32_t>(chunk.length);
    *pause = chunk.pause ? 1 : 0;
    return 1;
}

std::int32_t BatchClose(std::int32_t handle)
{
    // Forgotten before closing, so the number is refused afterwards even when close fails.
    if (!forgetBatchHandle(handle))
        return 0;
    return ::close(handle) == 0 ? 1 : 0;
}

} // extern "C"
