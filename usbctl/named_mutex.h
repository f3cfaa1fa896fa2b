// A mutex named across threads and processes: one process-wide timed mutex
// per name, and an exclusive flock() on <folder>/<name>.lock so that other
// processes of the same user are kept out too. The kernel drops the file lock
// of a process that dies, so a mutex is never left abandoned.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace zel::usb {

class StopEvent;

enum class LockResult { Obtained, TimedOut, Failed, Stopped };

class NamedMutex
{
public:
    // Creates the lock file or opens it; creationError() tells whether that worked.
    NamedMutex(const std::string &name, const std::filesystem::path &folder);
    ~NamedMutex();
    NamedMutex(const NamedMutex &) = delete;
    NamedMutex &operator=(const NamedMutex &) = delete;

    int creationError() const { return creationError_; } // 0 when usable

    // Waits for the mutex: without limit when timeout is empty; a wait that
    // stop (when given) ends before the mutex is obtained gives Stopped.
    // error holds the system's error code of a Failed wait.
    LockResult lock(std::optional<std::chrono::milliseconds> timeout, const StopEvent *stop, int &error);
    void unlock();

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    int creationError_ = 0;
};

// The per-user folder for the lock files: $XDG_RUNTIME_DIR/kvusb, or
// kvusb-<uid> in the system's temporary folder; empty when neither exists.
std::filesystem::path defaultLockFolder();

} // namespace zel::usb
