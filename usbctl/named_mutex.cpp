/*
 * Makes a lock that keeps out both this process's threads and other processes. Every NamedMutex of
 * one lock-file path alive at once shares a Shared record holding a timed mutex and the open file.
 * lock takes that mutex first and then flock on the file, polling both in 10 ms slices so that a
 * stop event or the deadline is noticed, and unlock releases them in the opposite order. A folder
 * or file that could not be prepared leaves the descriptor closed, and every lock then fails with
 * the saved error.
 */
#include "named_mutex.h"

#include "stop_event.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zel::usb {

struct NamedMutex::Shared
{
    std::timed_mutex inProcess;
    int file = -1;
    int error = 0;
    ~Shared()
    {
        if (file >= 0)
            close(file);
    }
};

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds slice(10);

// A folder only its owner can reach, never through a symbolic link.
int preparePrivateFolder(const std::filesystem::path &folder)
{
    // An existing folder is accepted here and checked below; lstat does not follow a symbolic
    // link, so a link in its place is no directory and gives EACCES.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return errno;
    struct stat status{};
    if (lstat(folder.c_str(), &status) != 0)
        return errno;
    // Another owner, or any permission bit for group or others, also gives EACCES.
    if (!S_ISDIR(status.st_mode) || status.st_uid != geteuid() || (status.st_mode & 0077) != 0)
        return EACCES;
    return 0;
}

std::shared_ptr<NamedMutex::Shared> sharedFor(const std::string &name, const std::filesystem::path &folder)
{
    static std::mutex tableLock;
    static std::map<std::string, std::weak_ptr<NamedMutex::Shared>> table;
    const std::filesystem::path file = folder / (name + ".lock");
    const std::lock_guard lock(tableLock);
    // While one NamedMutex of the path is alive the others share its record; an expired entry is
    // replaced by a fresh record, which retries the folder and the file.
    if (auto existing = table[file.string()].lock())
        return existing;
    auto shared = std::make_shared<NamedMutex::Shared>();
    shared->error = preparePrivateFolder(folder);
    if (shared->error == 0) {
        shared->file = open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (shared->file < 0)
            shared->error = errno;
    }
    table[file.string()] = shared;
    return shared;
}

bool stopped(const StopEvent *stop)
{
    return stop && stop->isSet();
}

// Sleeps one slice, or less when stop is set meanwhile.
void waitSlice(const StopEvent *stop, Clock::time_point deadline)
{
    const auto left = std::min<Clock::duration>(slice, deadline - Clock::now());
    if (left <= Clock::duration::zero())
        return;
    const auto pause = std::chrono::ceil<std::chrono::milliseconds>(left);
    if (stop)
        stop->waitFor(pause);
    else
        std::this_thread::sleep_for(pause);
}

} // namespace

NamedMutex::NamedMutex(const std::string &name, const std::filesystem::path &folder)
    : shared_(sharedFor(name, folder)), creationError_(shared_->error)
{}

NamedMutex::~NamedMutex() = default;

LockResult NamedMutex::lock(std::optional<std::chrono::milliseconds> timeout, const StopEvent *stop, int &error)
{
    error = 0;
    if (shared_->file < 0) {
        error = shared_->error;
        return LockResult::Failed;
    }
    const auto deadline = timeout ? Clock::now() + *timeout : Clock::time_point::max();
    // The threads of this process first, in slices so that stop is seen.
    for (;;) {
        if (stopped(stop))
            return LockResult::Stopped;
        const auto left = deadline - Clock::now();
        // The time left is clamped at zero, so past the deadline this is a single try; a 25 ms
        // timeout tries for 10, 10 and 5 ms before TimedOut.
        if (shared_->inProcess.try_lock_for(std::min<Clock::duration>(slice, std::max(left, Clock::duration{}))))
            break;
        if (Clock::now() >= deadline)
            return LockResult::TimedOut;
    }
    // Then the other processes.
    for (;;) {
        // The in-process mutex must be held first: every thread here uses the same descriptor, and
        // flock does not keep apart holders of one open file.
        if (flock(shared_->file, LOCK_EX | LOCK_NB) == 0)
            return LockResult::Obtained;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error = errno;
            // The in-process mutex is released on every way out but Obtained, so a failed or ended
            // wait holds nothing.
            shared_->inProcess.unlock();
            return LockResult::Failed;
        }
        if (stopped(stop) || Clock::now() >= deadline) {
            shared_->inProcess.unlock();
            return stopped(stop) ? LockResult::Stopped : LockResult::TimedOut;
        }
        waitSlice(stop, deadline);
    }
}

void NamedMutex::unlock()
{
    flock(shared_->file, LOCK_UN);
    shared_->inProcess.unlock();
}

std::filesystem::path defaultLockFolder()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/')
        return std::filesystem::path(runtime) / "kvusb";
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error)
        return {}; // no folder: creating a mutex in it fails, and the port shows why
    return temporary / ("kvusb-" + std::to_string(geteuid()));
}

} // namespace zel::usb
