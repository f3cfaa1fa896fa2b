// The batch file readers of the bitmap library, bound by name when first
// called: the library is loaded from the program's folder at the first call
// and each function is looked up at its own first call. A library or function
// that cannot be found gives a message box and the function's failure value,
// never a crash. The library's own message boxes arrive through the same
// callback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace zel {

class KvBmpBatchReader
{
public:
    using ShowMessage = std::function<void(const std::string &text, const std::string &title)>;

    // libKvBmp.so beside the running program.
    static std::string defaultLibraryPath();

    explicit KvBmpBatchReader(ShowMessage showMessage, std::string libraryPath = defaultLibraryPath());
    ~KvBmpBatchReader();
    KvBmpBatchReader(const KvBmpBatchReader &) = delete;
    KvBmpBatchReader &operator=(const KvBmpBatchReader &) = delete;

    // A batch handle, or -1. Also tries the library again after a failed load.
    std::int32_t BatchOpenForRead(const std::string &path);
    // 1 with the next chunk in buffer (length in: bytes wanted, out: chunk
    // length; pause 1 for a pause), 0 at the end or after an error.
    std::int32_t BatchRead(std::int32_t handle, char *buffer, std::int32_t &length, std::int32_t &pause);
    std::int32_t BatchClose(std::int32_t handle);

    // The boxes shown so far, the library's and the loader's own: the only
    // sign of a read error, since a failed read returns 0 like the end of a file.
    std::size_t boxesShown() const { return boxesShown_; }

private:
    void *bind(const char *name, void *&slot);

    ShowMessage showMessage_; // counts, then shows
    std::size_t boxesShown_ = 0;
    std::string libraryPath_;
    void *library_ = nullptr;
    // After a failed load only BatchOpenForRead tries again and shows a box,
    // so one job shows one box, not one per call.
    bool loadFailed_ = false;
    void *openForRead_ = nullptr;
    void *read_ = nullptr;
    void *close_ = nullptr;
};

} // namespace zel
