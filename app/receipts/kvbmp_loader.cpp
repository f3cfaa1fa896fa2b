/*
 * Loads the bitmap library with dlopen on first use and binds each of its three batch functions
 * into its own slot, which is cached after the first successful lookup. One global hook, guarded
 * by a mutex, points at the showMessage_ of the latest reader constructed. The exported
 * KvBmpShowMessage forwards the library's boxes through it, and a destructor clears the hook only
 * if it still points at itself. Every box, the library's or the loader's, passes through
 * showMessage_, which counts it. Callers compare boxesShown before and after reading to tell a
 * read error from the end of the file.
 */
#include "kvbmp_loader.h"

#include <dlfcn.h>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

namespace zel {

namespace {

constexpr const char *kTitle = "KvBmp";

using OpenForRead = std::int32_t (*)(const char *);
using Read = std::int32_t (*)(std::int32_t, char *, std::int32_t *, std::int32_t *);
using Close = std::int32_t (*)(std::int32_t);

// The library shows its boxes through a C function of the program; it goes
// to the reader that exists now.
std::mutex hookLock;
// Replaced by each new reader, so the library's boxes go to the reader constructed last.
KvBmpBatchReader::ShowMessage *hookTarget = nullptr;

// The box runs a nested event loop in which another job may call the library
// again, so the lock is held only to take a copy of the hook.
KvBmpBatchReader::ShowMessage currentHook()
{
    std::lock_guard lock(hookLock);
    // A copy of the hook is returned so the box runs without the lock. With no reader, the copy is
    // empty and the box is dropped.
    return hookTarget != nullptr ? *hookTarget : KvBmpBatchReader::ShowMessage{};
}

} // namespace

} // namespace zel

// Null text or title becomes an empty string before the hook sees it.
extern "C" __attribute__((visibility("default"))) void KvBmpShowMessage(const char *text, const char *title)
{
    if (const zel::KvBmpBatchReader::ShowMessage hook = zel::currentHook())
        hook(text != nullptr ? text : "", title != nullptr ? title : "");
}

namespace zel {

std::string KvBmpBatchReader::defaultLibraryPath()
{
    std::error_code error;
    // If the link cannot be read, the bare name is handed to dlopen, which then searches the usual
    // library paths.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path("libKvBmp.so") : program.parent_path() / "libKvBmp.so").string();
}

KvBmpBatchReader::KvBmpBatchReader(ShowMessage showMessage, std::string libraryPath)
    : showMessage_([this, show = std::move(showMessage)](const std::string &text, const std::string &title) {
          ++boxesShown_;
          if (show)
              show(text, title);
      }),
      libraryPath_(std::move(libraryPath))
{
    std::lock_guard lock(hookLock);
    hookTarget = &showMessage_;
}

KvBmpBatchReader::~KvBmpBatchReader()
{
    {
        std::lock_guard lock(hookLock);
        // Only its own hook is cleared, so destroying an older reader leaves a newer reader's hook
        // in place.
        if (hookTarget == &showMessage_)
            hookTarget = nullptr;
    }
    if (library_ != nullptr)
        dlclose(library_);
}

// Returns the cached slot, or loads the library once and then looks up the name. While loadFailed_
// is set, it returns null without another box. A missing function leaves its slot null, so every
// call repeats the lookup and shows the box again.
void *KvBmpBatchReader::bind(const char *name, void *&slot)
{
    if (slot != nullptr)
        return slot;
    if (library_ == nullptr) {
        if (loadFailed_)
            return nullptr;
        library_ = dlopen(libraryPath_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library_ == nullptr) {
            loadFailed_ = true;
            const char *why = dlerror();
            showMessage_("The bitmap library could not be loaded:\n" +
                             std::string(why != nullptr ? why : libraryPath_),
                         kTitle);
            return nullptr;
        }
    }
    slot = dlsym(library_, name);
    if (slot == nullptr)
        showMessage_("The bitmap library " + libraryPath_ + " has no function " + name + ".", kTitle);
    return slot;
}

std::int32_t KvBmpBatchReader::BatchOpenForRead(const std::string &path)
{
    // Clearing the flag makes each open retry the load, so a job that still fails shows one load
    // box.
    loadFailed_ = false;
    auto function = reinterpret_cast<OpenForRead>(bind("BatchOpenForRead", openForRead_));
    return function != nullptr ? function(path.c_str()) : -1;
}

std::int32_t KvBmpBatchReader::BatchRead(std::int32_t handle, char *buffer, std::int32_t &length,
                                         std::int32_t &pause)
{
    auto function = reinterpret_cast<Read>(bind("BatchRead", read_));
    if (function == nullptr) {
        // With no function, pause is set to 0 so the caller does not wait. The 0 result looks like
        // the end of the file, and only the box count tells the two apart.
        pause = 0;
        return 0;
    }
    return function(handle, buffer, &length, &pause);
}

std::int32_t KvBmpBatchReader::BatchClose(std::int32_t handle)
{
    auto function = reinterpret_cast<Close>(bind("BatchClose", close_));
    return function != nullptr ? function(handle) : 0;
}

} // namespace zel
