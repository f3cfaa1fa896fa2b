// Named pipes for tests of files that are not regular files, and a bounded
// wait for a call that might block on one.
#pragma once

#include "bmp_builder.h"

#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace zel::test {

using Call = std::function<std::int32_t()>;

// Runs `call` on a thread of its own and waits at most one second for its
// answer. A call still blocked then is a failure; `unblock` is repeated until
// the call comes back, so the test ends either way.
inline std::int32_t answerWithinASecond(const Call &call, const std::function<void()> &unblock)
{
    std::future<std::int32_t> answer = std::async(std::launch::async, call);
    if (answer.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
        ADD_FAILURE() << "the call was still waiting after one second";
        do
            unblock();
        while (answer.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
    }
    return answer.get();
}

// A named pipe: idle (no one has it open), or with a writer that has put a
// bitmap's first bytes into it and keeps it open, so a reader would wait for
// the rest for ever.
class NamedPipe
{
public:
    NamedPipe(const std::filesystem::path &path, bool withWriter) : path_(path)
    {
        EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
        if (!withWriter)
            return;
        writer_ = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(writer_, 0);
        const std::string start = BmpBuilder(2, 2, 8).bytes().substr(0, 60);
        EXPECT_EQ(write(writer_, start.data(), start.size()), static_cast<ssize_t>(start.size()));
    }
    ~NamedPipe() { closeWriter(); }
    NamedPipe(const NamedPipe &) = delete;
    NamedPipe &operator=(const NamedPipe &) = delete;

    // Frees a call blocked on the pipe: an open waiting for a peer gets one,
    // a read waiting for data sees the end once no writer is left.
    void unblock()
    {
        closeWriter();
        const int peer = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (peer >= 0)
            close(peer);
    }

private:
    void closeWriter()
    {
        if (writer_ >= 0)
            close(writer_);
        writer_ = -1;
    }

    std::filesystem::path path_;
    int writer_ = -1;
};

} // namespace zel::test
