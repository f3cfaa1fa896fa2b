// Named pipes for tests of code that must refuse them without blocking, and a
// watchdog that frees a reader stuck on one, so such a test fails instead of
// hanging.
#pragma once

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zel::test {

// Makes a named pipe at `path`; false when it could not.
inline bool makeNamedPipe(const std::filesystem::path &path)
{
    return ::mkfifo(path.c_str(), 0600) == 0;
}

// While it lives, watches one call that must not wait on what stands at a
// path: unless finish() comes within `patience`, it runs `free` every 10 ms
// until the call is over, so a call that waits there goes on and the test
// fails instead of hanging. finish() tells whether it had to.
class CallWatchdog
{
public:
    CallWatchdog(std::function<void()> free, std::chrono::milliseconds patience)
        : free_(std::move(free)), thread_([this, patience] { watch(patience); })
    {}
    ~CallWatchdog() { finish(); }
    CallWatchdog(const CallWatchdog &) = delete;
    CallWatchdog &operator=(const CallWatchdog &) = delete;

    // True when the watched call was still waiting at the deadline.
    bool finish()
    {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        if (thread_.joinable())
            thread_.join();
        return fired_;
    }

private:
    void watch(std::chrono::milliseconds patience)
    {
        std::unique_lock lock(mutex_);
        if (ended_.wait_for(lock, patience, [this] { return done_; }))
            return;
        fired_ = true;
        do
            free_();
        while (!ended_.wait_for(lock, std::chrono::milliseconds(10), [this] { return done_; }));
    }

    std::function<void()> free_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_;
};

// A watchdog for a reader stuck on the named pipe at `path`, in its open or
// its read: it keeps opening the pipe's writing end and closing it again,
// which lets the reader go on to an end of file. The reader may open the pipe
// again after each end of file, so the writing end comes and goes until the
// call is over. Without a reader this open fails at once, and nothing is lost.
class PipeWatchdog : public CallWatchdog
{
public:
    PipeWatchdog(const std::filesystem::path &path, std::chrono::milliseconds patience)
        : CallWatchdog(
              [path] {
                  const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (writer >= 0)
                      ::close(writer);
              },
              patience)
    {}
};

} // namespace zel::test
