/*
 * Collects all that the virtual printer receives, sends and does into a Recording guarded by
 * mutex_, and can mirror it line by line to a file. Each call to received, sent or event stamps
 * the time since startClock, writes its file line, stores the entry and wakes every waiter through
 * notify. Readers take snapshots with copy or receivedBytes, or block in waitUntil, which either
 * runs a Qt event loop or waits on the condition variable.
 */
#include "recording.h"

#include "command_grammar.h"
#include "printer_error.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>

namespace zel::sim {
namespace {

std::string stamp(Microseconds at)
{
    char text[32];
    // Microseconds shown as milliseconds with three decimals: 12345 µs gives "+12.345 ms".
    std::snprintf(text, sizeof text, "+%.3f ms", static_cast<double>(at.count()) / 1000.0);
    return text;
}

std::string endpointName(LinkKind link, int connection)
{
    // A TCP endpoint carries its connection number, as in "tcp 3"; the serial line and the USB
    // node go by their names alone.
    return link == LinkKind::Tcp ? "tcp " + std::to_string(connection) : linkName(link);
}

const char *eventName(PrinterEvent::Kind kind)
{
    switch (kind) {
    case PrinterEvent::Kind::Connected:
        return "connected";
    case PrinterEvent::Kind::PeerClosed:
        return "closed by the client";
    case PrinterEvent::Kind::ClosedByPrinter:
        return "closed by the printer";
    case PrinterEvent::Kind::ResetByPrinter:
        return "reset by the printer";
    case PrinterEvent::Kind::HungUp:
        return "serial line hung up";
    case PrinterEvent::Kind::ImageConnected:
        return "image connection open";
    case PrinterEvent::Kind::ImageSent:
        return "image sent";
    case PrinterEvent::Kind::ImageFailed:
        return "image push failed";
    case PrinterEvent::Kind::StoppedByItself:
        return "stopped by itself";
    }
    return "";
}

} // namespace

std::string linkName(LinkKind link)
{
    switch (link) {
    case LinkKind::Tcp:
        return "tcp";
    case LinkKind::PseudoTerminal:
        return "serial";
    case LinkKind::UsbNode:
        return "usb";
    }
    return "";
}

Bytes Recording::receivedBytes() const
{
    Bytes all;
    for (const RecordedWrite &write : received)
        all += write.bytes;
    return all;
}

Bytes Recording::receivedOn(int connection) const
{
    Bytes all;
    for (const RecordedWrite &write : received)
        if (write.connection == connection)
            all += write.bytes;
    return all;
}

Bytes Recording::sentBytes() const
{
    Bytes all;
    for (const RecordedWrite &write : sent)
        all += write.bytes;
    return all;
}

bool Recording::has(PrinterEvent::Kind kind) const
{
    return count(kind) > 0;
}

std::size_t Recording::count(PrinterEvent::Kind kind) const
{
    return static_cast<std::size_t>(std::count_if(
        events.begin(), events.end(), [kind](const PrinterEvent &event) { return event.kind == kind; }));
}

Recorder::~Recorder()
{
    closeFile();
}

void Recorder::writeTo(const std::filesystem::path &file)
{
    // Opened with "w", so an existing file is emptied first.
    file_ = std::fopen(file.c_str(), "w");
    if (!file_)
        throw PrinterError("cannot write " + file.string() + ": " + errorText(errno));
    writeLine("# Bytes received by the virtual printer, one read per W line.");
}

void Recorder::closeFile()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

Recorder::Clock::time_point Recorder::startClock()
{
    startTime_ = Clock::now();
    return startTime_;
}

Microseconds Recorder::sinceStart() const
{
    return std::chrono::duration_cast<Microseconds>(Clock::now() - startTime_);
}

void Recorder::writeLine(const std::string &line)
{
    if (!file_)
        return;
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
    // Flushed after each line, so the file holds every entry up to the last one even if the
    // program is killed.
    std::fflush(file_);
}

void Recorder::received(LinkKind link, int connection, const Bytes &data)
{
    add(true, link, connection, data);
}

void Recorder::sent(LinkKind link, int connection, const Bytes &data)
{
    add(false, link, connection, data);
}

void Recorder::add(bool received, LinkKind link, int connection, const Bytes &data)
{
    RecordedWrite write{link, connection, sinceStart(), data};
    if (file_) {
        const std::string where = stamp(write.at) + " " + endpointName(link, connection);
        // A received read becomes a line such as "W <bytes>  # +0.120 ms tcp 1"; sent bytes become
        // a comment, so the W lines hold only received bytes.
        writeLine(received ? "W " + formatStream(data) + "  # " + where
                           : "# sent " + where + ": " + formatStream(data));
    }
    {
        // The lock is released before notify(), so a woken waiter can take mutex_ at once to test
        // its condition.
        std::lock_guard lock(mutex_);
        (received ? recording_.received : recording_.sent).push_back(std::move(write));
    }
    notify();
}

void Recorder::event(PrinterEvent::Kind kind, int connection, std::string detail)
{
    PrinterEvent event{kind, connection, sinceStart(), std::move(detail)};
    // For example "# event +1.500 ms: image sent: 12 image bytes"; connection 0 adds no "(tcp N)"
    // part.
    writeLine("# event " + stamp(event.at) + ": " + eventName(kind) +
              (connection ? " (tcp " + std::to_string(connection) + ")" : std::string()) +
              (event.detail.empty() ? std::string() : ": " + event.detail));
    {
        std::lock_guard lock(mutex_);
        recording_.events.push_back(std::move(event));
    }
    notify();
}

Recording Recorder::copy() const
{
    std::lock_guard lock(mutex_);
    return recording_;
}

Bytes Recorder::receivedBytes() const
{
    std::lock_guard lock(mutex_);
    return recording_.receivedBytes();
}

void Recorder::clear()
{
    std::lock_guard lock(mutex_);
    // Clears the entries only; the file and the start time stay as they are.
    recording_ = Recording{};
}

void Recorder::notify()
{
    changed_.notify_all();
    std::lock_guard lock(wakerMutex_);
    // Wakers are called under wakerMutex_, so a waiter cannot remove its entry while it is being
    // called.
    for (auto &[id, wake] : wakers_)
        wake();
}

// The condition runs with mutex_ held and sees the live Recording, not a copy. Returns whether it
// held when the wait ended.
bool Recorder::waitUntil(const std::function<bool(const Recording &)> &condition, Milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    auto holds = [&] {
        std::lock_guard lock(mutex_);
        return condition(recording_);
    };
    // The Qt path is taken only when an application object exists and this thread has an event
    // dispatcher; otherwise the wait uses the condition variable.
    if (QCoreApplication::instance() && QThread::currentThread()->eventDispatcher()) {
        // Let the caller's Qt events run (its sockets, its timers) while waiting;
        // the printer's thread wakes the loop on every change.
        QEventLoop loop;
        QTimer deadlineTimer;
        deadlineTimer.setSingleShot(true);
        QObject::connect(&deadlineTimer, &QTimer::timeout, &loop, &QEventLoop::quit);
        int waker = 0;
        {
            std::lock_guard lock(wakerMutex_);
            waker = nextWaker_++;
            // The quit is queued to the loop's thread, since notify() may run on another thread.
            wakers_[waker] = [&loop] {
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            };
        }
        // Checked after the waker is registered, so a change after this check still queues a quit,
        // and exec() then returns at once.
        bool result = holds();
        while (!result && Clock::now() < deadline) {
            // The timer restarts with the time left, rounded up so it does not fire before the
            // deadline: 2.3 ms left gives 3 ms.
            deadlineTimer.start(
                static_cast<int>(std::chrono::ceil<Milliseconds>(deadline - Clock::now()).count()));
            loop.exec();
            result = holds();
        }
        std::lock_guard lock(wakerMutex_);
        wakers_.erase(waker);
        return result;
    }
    std::unique_lock lock(mutex_);
    // notify() wakes this wait, and the predicate form checks the condition again after each wake
    // and returns its last value at the deadline.
    return changed_.wait_until(lock, deadline, [&] { return condition(recording_); });
}

} // namespace zel::sim
