// The check image pushed to the host's image server: the printer connects
// from a loopback address and sends a 14-byte header (byte 3 the image
// status) and the image, then closes, holds or resets the connection as the
// scan script says.
#pragma once

#include "recording.h"
#include "rules.h"

#include <memory>

namespace zel::sim {

inline constexpr std::size_t imageHeaderLength = 14;

class ImagePush
{
public:
    // Starts connecting. Nothing when the push fails at once; the failure is
    // recorded as an event.
    static std::unique_ptr<ImagePush> start(const ScanScript &scan, Recorder &recorder);
    ~ImagePush();
    ImagePush(const ImagePush &) = delete;
    ImagePush &operator=(const ImagePush &) = delete;

    // -1 once the push is over.
    int descriptor() const { return fd_; }
    // What to poll for: writing until all is sent, then the server's close.
    short pollEvents() const;
    // Goes on as far as the connection allows after poll() gave `revents`.
    void service(short revents);

private:
    ImagePush(int fd, Recorder &recorder) : fd_(fd), recorder_(recorder) {}
    void fail(const std::string &why);

    int fd_;
    Recorder &recorder_;
    Bytes data_;
    std::size_t written_ = 0;
    std::size_t chunkSize_ = 0;
    bool connected_ = false;
    bool closeWhenDone_ = true;
    bool resetWhenDone_ = false;
    bool done_ = false;
};

} // namespace zel::sim
