// A port on a fake backend with a recording sleeper, its named mutexes in a
// temporary folder, and every box it shows recorded.
#pragma once

#include "bmp_builder.h"
#include "com/message_box.h"
#include "fake_backend.h"
#include "usb_port.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace zel::test {

using TemporaryFolder = TempFolder;

// Records every box for the rig's lifetime.
class BoxRecorder
{
public:
    BoxRecorder()
    {
        previous_ = com::setMessageBoxHandler([this](const com::MessageBoxRequest &request) {
            const std::lock_guard lock(mutex_);
            boxes_.push_back(request);
            return com::MessageAnswer::Ok;
        });
    }
    ~BoxRecorder() { com::setMessageBoxHandler(std::move(previous_)); }
    std::vector<com::MessageBoxRequest> take()
    {
        const std::lock_guard lock(mutex_);
        return std::exchange(boxes_, {});
    }

private:
    std::mutex mutex_;
    std::vector<com::MessageBoxRequest> boxes_;
    com::MessageBoxHandler previous_;
};

inline com::MessageBoxRequest infoBox(std::string caption, std::string text)
{
    return {std::move(caption), std::move(text), com::MessageIcon::Information, com::MessageButtons::Ok};
}

struct PortRig
{
    explicit PortRig(std::chrono::milliseconds closeWait = std::chrono::milliseconds(10000),
                     std::string unreadableSettings = {})
        : port(backend, usb::UsbPortOptions{folder.path() / "locks", sleeper, closeWait},
               std::move(unreadableSettings))
    {}

    TemporaryFolder folder;
    BoxRecorder boxes;
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    std::shared_ptr<RecordingSleeper> sleeper = std::make_shared<RecordingSleeper>();
    usb::CUsbPort port;
};

} // namespace zel::test
