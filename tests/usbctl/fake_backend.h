// A device backend scripted by the test: the interfaces each class lists,
// the error each probe or pipe open gives, and per pipe the outcome of each
// read and write. A read with nothing scripted waits for the stop event.
// A sleeper that records pauses instead of taking them, and can run what
// the test has happen during one.
#pragma once

#include "device_backend.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace zel::test {

class FakePipe final : public usb::DevicePipe
{
public:
    usb::ReadResult read(std::uint8_t *buffer, std::size_t count, const usb::StopEvent &stop) override
    {
        std::unique_lock lock(mutex);
        ++reads;
        if (reads_.empty()) {
            lock.unlock();
            stop.waitFor(std::chrono::hours(1));
            return {usb::ReadOutcome::Stopped, 0, 0};
        }
        auto [result, bytes] = reads_.front();
        reads_.pop_front();
        result.count = std::min(count, bytes.size());
        std::copy_n(bytes.begin(), result.count, buffer);
        return result;
    }
    usb::WriteResult write(const std::uint8_t *data, std::size_t count) override
    {
        const std::lock_guard lock(mutex);
        written.emplace_back(reinterpret_cast<const char *>(data), count);
        if (writes_.empty())
            return {count, 0};
        const usb::WriteResult result = writes_.front();
        writes_.pop_front();
        return result;
    }
    void setTimeouts(const usb::TimeoutRecord &record) override
    {
        const std::lock_guard lock(mutex);
        timeouts.push_back(record);
    }
    int close() override
    {
        const std::lock_guard lock(mutex);
        ++closes;
        return closeError;
    }

    void scriptRead(usb::ReadOutcome outcome, std::string bytes = {}, int error = 0)
    {
        const std::lock_guard lock(mutex);
        reads_.push_back({usb::ReadResult{outcome, 0, error}, std::move(bytes)});
    }
    void scriptWrite(usb::WriteResult result)
    {
        const std::lock_guard lock(mutex);
        writes_.push_back(result);
    }

    std::mutex mutex;
    int reads = 0;
    int closes = 0;
    int closeError = 0;
    std::vector<std::string> written;
    std::vector<usb::TimeoutRecord> timeouts;

private:
    std::deque<std::pair<usb::ReadResult, std::string>> reads_;
    std::deque<usb::WriteResult> writes_;
};

class FakeBackend final : public usb::DeviceBackend
{
public:
    usb::DeviceSearch enumerate(usb::InterfaceClass interfaceClass) override
    {
        const std::lock_guard lock(mutex);
        calls.push_back(interfaceClass == usb::InterfaceClass::UsbPrint ? "enumerate 1" : "enumerate 2");
        return interfaceClass == usb::InterfaceClass::UsbPrint ? printClass : secondClass;
    }
    int probe(const std::string &path) override
    {
        const std::lock_guard lock(mutex);
        calls.push_back("probe " + path);
        const auto found = probeErrors.find(path);
        return found == probeErrors.end() ? 0 : found->second;
    }
    usb::OpenedPipe openPipe(const std::string &path, const std::string &pipeName) override
    {
        const std::lock_guard lock(mutex);
        calls.push_back("open " + path + "\\" + pipeName);
        if (openError)
            return {nullptr, openError};
        auto pipe = std::make_shared<FakePipe>();
        (pipeName == "PIPE00" ? readPipes : writePipes).push_back(pipe);
        return {pipe, 0};
    }

    std::vector<std::string> takeCalls()
    {
        const std::lock_guard lock(mutex);
        return std::exchange(calls, {});
    }

    std::mutex mutex;
    usb::DeviceSearch printClass;
    usb::DeviceSearch secondClass;
    std::map<std::string, int> probeErrors;
    int openError = 0;
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<FakePipe>> readPipes;
    std::vector<std::shared_ptr<FakePipe>> writePipes;
};

class RecordingSleeper final : public usb::Sleeper
{
public:
    void sleep(std::chrono::milliseconds duration, const usb::StopEvent &) override
    {
        std::function<void()> during;
        {
            const std::lock_guard lock(mutex);
            pauses.push_back(duration.count());
            during = duringPause;
        }
        if (during)
            during();
    }
    std::vector<long> taken()
    {
        const std::lock_guard lock(mutex);
        return std::exchange(pauses, {});
    }

    std::mutex mutex;
    std::vector<long> pauses;
    std::function<void()> duringPause; // what happens while a pause runs, such as a close
};

} // namespace zel::test
