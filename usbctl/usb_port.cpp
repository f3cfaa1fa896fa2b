/*
 * Opening a pipe searches for the printer interface through the backend, with pauses the stop
 * event cuts short, then opens the named pipe and stores its handle under the pipe's own lock.
 * Writes, reads and closes take the pipe's cross-process named mutex before touching the handle,
 * and a close moves the handle out so later calls find no pipe. A process-wide counter decides
 * which failed read pauses.
 */
#include "usb_port.h"

#include "com/message_box.h"

#include <system_error>

namespace zel::usb {

namespace {

// With 5 searches, each followed by a 1 s pause when it finds nothing, a missing device fails
// after about 5 s.
constexpr int searchAttempts = 5;
constexpr std::chrono::milliseconds searchPause(1000);
constexpr std::chrono::milliseconds firstFailurePause(1000);
const std::string readPipeName = "PIPE00";
const std::string writePipeName = "PIPE01";

// Stores value as four little-endian bytes at field*4; for example field 4 with 10000 (0x2710)
// sets bytes 16 to 19 to 0x10, 0x27, 0, 0.
void putField(TimeoutRecord &record, std::size_t field, std::uint32_t value)
{
    for (std::size_t byte = 0; byte < 4; ++byte)
        record[field * 4 + byte] = static_cast<std::uint8_t>(value >> (8 * byte));
}

} // namespace

std::atomic<std::int32_t> &readFailureCounter()
{
    static std::atomic<std::int32_t> counter{0};
    return counter;
}

TimeoutRecord readPipeTimeouts()
{
    TimeoutRecord record{};
    // Five 32-bit fields in COMMTIMEOUTS order; an interval of 0xFFFFFFFF with both read totals 0
    // is the COMMTIMEOUTS setting for a read that returns at once with what is buffered, and a
    // write may take 10 ms per byte plus 10 s, e.g. 12 s for 200 bytes.
    putField(record, 0, 0xFFFFFFFF); // ReadIntervalTimeout
    putField(record, 1, 0);          // ReadTotalTimeoutMultiplier
    putField(record, 2, 0);          // ReadTotalTimeoutConstant
    putField(record, 3, 10);         // WriteTotalTimeoutMultiplier
    putField(record, 4, 10000);      // WriteTotalTimeoutConstant
    return record;
}

CUsbPort::CUsbPort(std::shared_ptr<DeviceBackend> backend, UsbPortOptions options,
                   std::string unreadableSettings)
    : backend_(std::move(backend)), options_(std::move(options)),
      unreadableSettings_(std::move(unreadableSettings)), readMutex_("KvUsbReadMutex", options_.lockFolder),
      writeMutex_("KvUsbWriteMutex", options_.lockFolder)
{
    // Only the first failing mutex's error is shown; the port is built either way.
    if (const int error =
            readMutex_.creationError() ? readMutex_.creationError() : writeMutex_.creationError())
        ShowLastError("KvUsb - CUsbPort", error);
}

// The control closes the pipes before; a pipe still open here is released
// without its mutex, as nothing else can use it any more.
CUsbPort::~CUsbPort()
{
    for (Pipe *pipe : {&readPipe_, &writePipe_})
        if (pipe->handle)
            pipe->handle->close();
}

// Copying the shared pointer under the lock keeps the pipe alive for the caller even if a close
// moves the handle out at the same moment.
std::shared_ptr<DevicePipe> CUsbPort::handleOf(Pipe &pipe)
{
    const std::lock_guard lock(pipe.lock);
    return pipe.handle;
}

bool CUsbPort::readPipeOpen()
{
    return handleOf(readPipe_) != nullptr;
}

bool CUsbPort::writePipeOpen()
{
    return handleOf(writePipe_) != nullptr;
}

void CUsbPort::ShowLastError(const std::string &caption, int error)
{
    com::showMessageBox({caption, std::system_category().message(error), com::MessageIcon::Information,
                         com::MessageButtons::Ok});
}

void CUsbPort::ShowInfoBox(const std::string &caption, const std::string &text)
{
    com::showMessageBox({caption, text, com::MessageIcon::Information, com::MessageButtons::Ok});
}

// A search whose pause the stop event ended was stopped by a close: it has
// not failed, so it ends there, without a box.
OpenedPipe CUsbPort::open_file(const std::string &pipeName)
{
    std::optional<std::string> path;
    // Each attempt tries the printer class, then the second printer class; a failed attempt pauses
    // 1 s, the fifth included, before the box.
    for (int attempt = 0; attempt < searchAttempts && !path; ++attempt) {
        path = GetUsbDeviceFileName(InterfaceClass::UsbPrint);
        if (!path)
            path = GetUsbDeviceFileName(InterfaceClass::SecondPrinter);
        if (!path) {
            options_.sleeper->sleep(searchPause, stop_);
            if (stop_.isSet())
                return {};
        }
    }
    if (!path) {
        // The device root may not be the one the user set.
        ShowInfoBox("KvUsb - open_file #1", unreadableSettings_.empty()
                                                ? "Failed to Get UsbDeviceFileName"
                                                : "Failed to Get UsbDeviceFileName\n" + unreadableSettings_);
        return {};
    }
    return backend_->openPipe(*path, pipeName);
}

std::optional<std::string> CUsbPort::GetUsbDeviceFileName(InterfaceClass interfaceClass)
{
    std::string path;
    if (OpenUsbDevice(interfaceClass, path))
        return path;
    return std::nullopt;
}

bool CUsbPort::OpenUsbDevice(InterfaceClass interfaceClass, std::string &path)
{
    const DeviceSearch search = backend_->enumerate(interfaceClass);
    // A failed enumeration stops the search before any device is probed.
    if (search.setError) {
        ShowLastError("KvUsb - OpenUsbDevice", search.setError);
        return false;
    }
    // The first path whose probe succeeds wins; each failed probe shows its own box, so one search
    // can raise several.
    for (const std::string &devicePath : search.paths)
        if (OpenOneDevice(devicePath, path))
            return true;
    if (search.enumerationError)
        ShowLastError("KvUsb - OpenUsbDevice #2", search.enumerationError);
    return false;
}

bool CUsbPort::OpenOneDevice(const std::string &devicePath, std::string &path)
{
    // path is set even when the probe fails; GetUsbDeviceFileName uses it only on true.
    path = devicePath;
    if (const int error = backend_->probe(devicePath)) {
        ShowLastError("KvUsb - OpenOneDevice #4", error);
        return false;
    }
    return true;
}

bool CUsbPort::openPipe(Pipe &pipe, const std::string &pipeName)
{
    if (handleOf(pipe))
        return true;
    // The search runs without pipe.lock so it does not block handleOf; the recheck below keeps the
    // first handle when two threads opened the pipe at once.
    OpenedPipe opened = open_file(pipeName);
    if (!opened.pipe)
        return false;
    // The timeouts are set before the handle is published, so no read sees the pipe without them.
    if (&pipe == &readPipe_)
        opened.pipe->setTimeouts(readPipeTimeouts());
    const std::lock_guard lock(pipe.lock);
    if (pipe.handle)
        opened.pipe->close(); // opened meanwhile by the other thread
    else
        pipe.handle = std::move(opened.pipe);
    return true;
}

bool CUsbPort::OpenWritePipe()
{
    return openPipe(writePipe_, writePipeName);
}

bool CUsbPort::OpenReadPipe()
{
    return openPipe(readPipe_, readPipeName);
}

bool CUsbPort::closePipe(Pipe &pipe, NamedMutex &mutex, const std::string &captionStem, const char *text)
{
    int error = 0;
    // Waits at most closeWait (10 s by default) for the named mutex and ignores the stop event, so
    // a close waits for a read or write in progress.
    switch (mutex.lock(options_.closeWait, nullptr, error)) {
    case LockResult::Failed:
        ShowLastError(captionStem + " #1", error);
        return false;
    case LockResult::TimedOut:
    case LockResult::Stopped:
        ShowInfoBox(captionStem + " #2", text);
        return false;
    case LockResult::Obtained:
        break;
    }
    std::shared_ptr<DevicePipe> handle;
    {
        const std::lock_guard lock(pipe.lock);
        // Once moved out, handleOf answers null for this pipe.
        handle = std::move(pipe.handle);
    }
    // The descriptor is released whatever close() answers, so the pipe
    // counts as closed either way.
    const int closeError = handle ? handle->close() : 0;
    if (closeError)
        ShowLastError(captionStem + " #3", closeError);
    mutex.unlock();
    return closeError == 0;
}

bool CUsbPort::CloseWritePipe()
{
    return closePipe(writePipe_, writeMutex_, "KvUsb - CloseWritePipe", "Unable to close the write pipe.");
}

bool CUsbPort::CloseReadPipe()
{
    // An already closed read pipe answers true without the read mutex; CloseWritePipe has no such
    // shortcut.
    if (!handleOf(readPipe_))
        return true;
    return closePipe(readPipe_, readMutex_, "KvUsb - CloseReadPipe", "Unable to close the read pipe.");
}

bool CUsbPort::Write(const std::uint8_t *data, std::size_t count)
{
    int error = 0;
    // Waits without limit and without the stop event; a missing write pipe then gives false with
    // no box.
    if (writeMutex_.lock(std::nullopt, nullptr, error) != LockResult::Obtained) {
        ShowLastError("KvUsb - Write #1", error);
        return false;
    }
    bool written = false;
    if (const std::shared_ptr<DevicePipe> pipe = handleOf(writePipe_)) {
        const WriteResult result = pipe->write(data, count);
        // For example 60 of 100 bytes with no error shows "Only 60 of 100 bytes were written." and
        // answers false.
        if (result.written == count)
            written = true;
        else if (result.written == 0 && result.error)
            ShowLastError("KvUsb - Write #2", result.error);
        else if (result.error)
            ShowLastError("KvUsb - Write #3", result.error);
        else
            ShowInfoBox("KvUsb - Write #3", "Only " + std::to_string(result.written) + " of " +
                                                std::to_string(count) + " bytes were written.");
    }
    writeMutex_.unlock();
    return written;
}

bool CUsbPort::Read(std::uint8_t *buffer, std::size_t &count)
{
    // count is zeroed first, so every early return reports no bytes.
    const std::size_t asked = count;
    count = 0;
    int error = 0;
    // The stop event ends this wait, so SetStopEvent frees a reader queued behind another.
    switch (readMutex_.lock(std::nullopt, &stop_, error)) {
    case LockResult::Obtained:
        break;
    case LockResult::Stopped: // the port is closing: no box, the reader ends
        return false;
    case LockResult::Failed:
    case LockResult::TimedOut:
        ShowLastError("KvUsb - Read #1", error);
        return false;
    }
    // Keeps the Gone case from unlocking the read mutex twice.
    bool mutexHeld = true;
    ReadResult result;
    const std::shared_ptr<DevicePipe> pipe = handleOf(readPipe_);
    if (pipe) {
        result = pipe->read(buffer, asked, stop_);
        switch (result.outcome) {
        case ReadOutcome::AtOnce:
            // Only a read that finished at once resets the counter; a Completed read leaves it.
            readFailureCounter() = 0;
            break;
        case ReadOutcome::Completed:
            break;
        case ReadOutcome::Gone:
            // Released first: closing the pipes takes the read mutex again.
            readMutex_.unlock();
            mutexHeld = false;
            CloseReadPipe();
            CloseWritePipe();
            break;
        case ReadOutcome::Failed:
            com::debugTrace("GetOverlappedResult fails");
            break;
        case ReadOutcome::Stopped:
            break;
        }
        const bool succeeded =
            result.outcome == ReadOutcome::AtOnce || result.outcome == ReadOutcome::Completed;
        if (!succeeded) {
            std::int32_t expected = 0;
            // Only the failure that turns the counter from 0 to 1 pauses, still holding the read
            // mutex except after Gone: AtOnce, fail (pause), fail (none), AtOnce, fail (pause).
            if (readFailureCounter().compare_exchange_strong(expected, 1))
                options_.sleeper->sleep(firstFailurePause, stop_);
        }
    }
    if (mutexHeld)
        readMutex_.unlock();
    // A missing read pipe answers false with count 0 and no box.
    const bool succeeded =
        pipe && (result.outcome == ReadOutcome::AtOnce || result.outcome == ReadOutcome::Completed);
    count = succeeded ? result.count : 0;
    return succeeded;
}

} // namespace zel::usb
