// What the virtual printer keeps of a run: every read of received bytes, what
// it sent, and the events of its links; optionally written to a file as it
// happens. Callers wait on it for what they expect.
#pragma once

#include "byte_notation.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zel::sim {

enum class LinkKind { Tcp, PseudoTerminal, UsbNode };

std::string linkName(LinkKind link);

using Microseconds = std::chrono::microseconds;
using Milliseconds = std::chrono::milliseconds;

// One read of the printer's side: over TCP and the pseudo-terminal a write of
// the client can arrive split or joined with the next one, so a boundary here
// is the transport's, not necessarily the client's.
struct RecordedWrite
{
    LinkKind link = LinkKind::Tcp;
    int connection = 0; // TCP connections count from 1; 0 for the other links
    Microseconds at{0}; // since start()
    Bytes bytes;
};

struct PrinterEvent
{
    enum class Kind {
        Connected,  // a client connected over TCP
        PeerClosed, // the client closed its connection
        ClosedByPrinter,
        ResetByPrinter,
        HungUp,         // the printer hung up the serial line
        ImageConnected, // the image push reached the host's image server
        ImageSent,      // all image bytes written (and closed, if so scripted)
        ImageFailed,    // the image push could not connect or write
        StoppedByItself,
    };
    Kind kind;
    int connection = 0;
    Microseconds at{0};
    std::string detail;
};

struct Recording
{
    std::vector<RecordedWrite> received;
    std::vector<RecordedWrite> sent;
    std::vector<PrinterEvent> events;

    Bytes receivedBytes() const;
    // What came over one TCP connection (numbered from 1), or over the other
    // links (0).
    Bytes receivedOn(int connection) const;
    Bytes sentBytes() const;
    bool has(PrinterEvent::Kind kind) const;
    std::size_t count(PrinterEvent::Kind kind) const;
};

// Keeps the recording for the printer's thread, which adds to it, and for the
// callers, who copy it and wait on it. Thread-safe.
class Recorder
{
public:
    using Clock = std::chrono::steady_clock;

    Recorder() = default;
    ~Recorder();
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    // Also writes the recording to `file` from now on, in the expected-stream
    // notation; throws PrinterError when the file cannot be written.
    void writeTo(const std::filesystem::path &file);
    void closeFile();
    // Times count from now on; returns now.
    Clock::time_point startClock();

    void received(LinkKind link, int connection, const Bytes &data);
    void sent(LinkKind link, int connection, const Bytes &data);
    void event(PrinterEvent::Kind kind, int connection, std::string detail = {});

    Recording copy() const;
    Bytes receivedBytes() const;
    void clear();

    // Wakes every caller that waits, so it looks at the recording again.
    void notify();
    // See VirtualPrinter::waitUntil.
    bool waitUntil(const std::function<bool(const Recording &)> &condition, Milliseconds timeout);

private:
    void add(bool received, LinkKind link, int connection, const Bytes &data);
    void writeLine(const std::string &line);
    Microseconds sinceStart() const;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Recording recording_;
    Clock::time_point startTime_{};
    std::FILE *file_ = nullptr; // written by the printer's thread only

    // Callbacks that wake waiting Qt event loops; guarded by wakerMutex_.
    std::mutex wakerMutex_;
    std::map<int, std::function<void()>> wakers_;
    int nextWaker_ = 0;
};

} // namespace zel::sim
