/*
 * Lists the kernel's USB printer nodes and opens them as pipes. enumerate scans the usbmisc class
 * folder under the root for lp entries whose interface class is 07 and returns their dev/usb paths
 * sorted by number. openPipe reuses a process-wide session for a path while any pipe still holds
 * it, and otherwise opens the node. Both pipes of one node therefore share one descriptor, which
 * closes when the last pipe is closed or destroyed.
 */
#include "kernel_node_backend.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace zel::usb {

namespace {

namespace fs = std::filesystem;

constexpr const char *printerInterfaceClass = "07";

// One open descriptor of a node, shared by its pipes.
class NodeSession
{
public:
    explicit NodeSession(int descriptor) : descriptor_(descriptor) {}
    ~NodeSession() { ::close(descriptor_); }
    NodeSession(const NodeSession &) = delete;
    NodeSession &operator=(const NodeSession &) = delete;
    int descriptor() const { return descriptor_; }

private:
    int descriptor_;
};

// Guards sessions. Entries are weak, so a map entry never keeps a descriptor open, and expired
// entries stay until the path is opened again.
std::mutex sessionsLock;
std::map<std::string, std::weak_ptr<NodeSession>> sessions;

// The caller holds sessionsLock. An expired entry yields null, the same as a missing one.
std::shared_ptr<NodeSession> existingSession(const std::string &path)
{
    const auto found = sessions.find(path);
    return found == sessions.end() ? nullptr : found->second.lock();
}

// Opens a node for reading and writing; only a character device is taken, so
// printer data never go into an ordinary file.
int openNode(const std::string &path, int &descriptor)
{
    // O_NOCTTY keeps a terminal node from becoming the process's controlling terminal, and
    // O_CLOEXEC keeps the descriptor out of child processes.
    descriptor = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return errno;
    struct stat status{};
    if (fstat(descriptor, &status) != 0 || !S_ISCHR(status.st_mode)) {
        ::close(descriptor);
        descriptor = -1;
        return ENODEV;
    }
    termios settings{};
    // A node that is not a terminal fails tcgetattr and is used unchanged; a failing tcsetattr is
    // ignored.
    if (tcgetattr(descriptor, &settings) == 0) {
        cfmakeraw(&settings);
        tcsetattr(descriptor, TCSANOW, &settings);
    }
    return 0;
}

// Errors that mean the device itself has gone, as opposed to a failed transfer.
bool goneError(int error)
{
    return error == ENODEV || error == ENXIO || error == ESHUTDOWN;
}

class NodePipe final : public DevicePipe
{
public:
    explicit NodePipe(std::shared_ptr<NodeSession> session) : session_(std::move(session)) {}

    ReadResult read(std::uint8_t *buffer, std::size_t count, const StopEvent &stop) override
    {
        const int device = session_->descriptor();
        pollfd now{device, POLLIN, 0};
        // A zero-timeout poll first tells data already waiting (AtOnce) apart from data that
        // arrive after blocking (Completed).
        if (pollAgain(&now, 1, 0) > 0)
            return take(buffer, count, now.revents, ReadOutcome::AtOnce);
        // Then waits without limit on both the node and the stop event's descriptor.
        pollfd both[2] = {{device, POLLIN, 0}, {stop.descriptor(), POLLIN, 0}};
        if (pollAgain(both, 2, -1) < 0)
            return {ReadOutcome::Failed, 0, errno};
        // If both are ready, the node wins and its data are read.
        if (both[0].revents)
            return take(buffer, count, both[0].revents, ReadOutcome::Completed);
        return {ReadOutcome::Stopped, 0, 0};
    }

    WriteResult write(const std::uint8_t *data, std::size_t count) override
    {
        WriteResult result;
        while (result.written < count) {
            // A short write continues from where it stopped, and EINTR retries.
            const ssize_t done = ::write(session_->descriptor(), data + result.written, count - result.written);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0) {
                // A write of zero bytes becomes EIO, so the loop cannot spin.
                result.error = done < 0 ? errno : EIO;
                break;
            }
            result.written += static_cast<std::size_t>(done);
        }
        return result;
    }

    // The driver has no time-outs to set; a read waits until data come.
    void setTimeouts(const TimeoutRecord &) override {}

    int close() override
    {
        // Drops this pipe's share; the descriptor closes only when no other pipe of the node holds
        // the session.
        session_.reset();
        return 0;
    }

private:
    static int pollAgain(pollfd *descriptors, nfds_t count, int timeout)
    {
        int ready = 0;
        do
            ready = ::poll(descriptors, count, timeout);
        while (ready < 0 && errno == EINTR);
        return ready;
    }

    ReadResult take(std::uint8_t *buffer, std::size_t count, short events, ReadOutcome outcome)
    {
        // Hang-up or error flags are reported as Gone with ENODEV before any read is tried.
        if (events & (POLLHUP | POLLERR | POLLNVAL))
            return {ReadOutcome::Gone, 0, ENODEV};
        ssize_t got = 0;
        do
            got = ::read(session_->descriptor(), buffer, count);
        while (got < 0 && errno == EINTR);
        if (got < 0)
            return {goneError(errno) ? ReadOutcome::Gone : ReadOutcome::Failed, 0, errno};
        return {outcome, static_cast<std::size_t>(got), 0};
    }

    std::shared_ptr<NodeSession> session_;
};

std::string readAttribute(const fs::path &file)
{
    std::ifstream in(file);
    std::string value;
    std::getline(in, value);
    return value;
}

// The N of "lp<N>", or -1 for other names.
int printerNumber(const std::string &name)
{
    if (name.size() < 3 || name.compare(0, 2, "lp") != 0)
        return -1;
    // At most four digits are accepted, so lp9999 is the largest name taken and stoi cannot
    // overflow.
    if (!std::all_of(name.begin() + 2, name.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        name.size() > 6)
        return -1;
    return std::stoi(name.substr(2));
}

} // namespace

DeviceSearch KernelNodeBackend::enumerate(InterfaceClass interfaceClass)
{
    DeviceSearch search;
    if (interfaceClass != InterfaceClass::UsbPrint)
        return search;
    const fs::path classFolder = root_ / "sys/class/usbmisc";
    std::error_code error;
    std::vector<int> numbers;
    // An error during iteration ends the scan but keeps the entries found so far.
    for (fs::directory_iterator entry(classFolder, error), end; !error && entry != end; entry.increment(error)) {
        const int number = printerNumber(entry->path().filename().string());
        // The first line of the interface's bInterfaceClass attribute must read exactly 07; a
        // missing file reads as empty and is skipped.
        if (number >= 0 && readAttribute(entry->path() / "device" / "bInterfaceClass") == printerInterfaceClass)
            numbers.push_back(number);
    }
    // No folder means no printer driver and no printer: an empty set.
    if (error && error != std::errc::no_such_file_or_directory)
        search.enumerationError = error.value();
    // Sorting by number puts lp2 before lp10, which gives the stable order that DeviceSearch
    // promises.
    std::sort(numbers.begin(), numbers.end());
    for (int number : numbers)
        search.paths.push_back((root_ / "dev/usb" / ("lp" + std::to_string(number))).string());
    return search;
}

int KernelNodeBackend::probe(const std::string &path)
{
    const std::lock_guard lock(sessionsLock);
    if (existingSession(path))
        return 0; // held open by this process: it opens
    // Otherwise the node is opened and at once closed, and the open error, if any, is the answer.
    int descriptor = -1;
    const int error = openNode(path, descriptor);
    if (descriptor >= 0)
        ::close(descriptor);
    return error;
}

// The pipe name is ignored, since both pipes of a node read and write the same descriptor.
OpenedPipe KernelNodeBackend::openPipe(const std::string &path, const std::string &)
{
    const std::lock_guard lock(sessionsLock);
    std::shared_ptr<NodeSession> session = existingSession(path);
    if (!session) {
        int descriptor = -1;
        if (const int error = openNode(path, descriptor))
            return {nullptr, error};
        session = std::make_shared<NodeSession>(descriptor);
        // The map keeps only a weak reference; the returned pipe holds the session.
        sessions[path] = session;
    }
    return {std::make_shared<NodePipe>(std::move(session)), 0};
}

} // namespace zel::usb
