#include "virtual_printer.h"

#include "command_grammar.h"
#include "fake_usb_node.h"
#include "pseudo_terminal.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <future>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace zel::sim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t readChunk = 65536;
constexpr std::size_t imageHeaderLength = 14;

// A socket address for a numeric loopback address, or nothing.
struct SocketAddress
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = AF_UNSPEC;
};

bool loopbackSocketAddress(const std::string &address, std::uint16_t port, SocketAddress &out)
{
    sockaddr_in v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4.sin_addr) == 1) {
        if ((ntohl(v4.sin_addr.s_addr) >> 24) != 127)
            return false;
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        std::memcpy(&out.storage, &v4, sizeof v4);
        out.length = sizeof v4;
        out.family = AF_INET;
        return true;
    }
    sockaddr_in6 v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6.sin6_addr) == 1) {
        if (!IN6_IS_ADDR_LOOPBACK(&v6.sin6_addr))
            return false;
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        std::memcpy(&out.storage, &v6, sizeof v6);
        out.length = sizeof v6;
        out.family = AF_INET6;
        return true;
    }
    return false;
}

std::string errorText(int error)
{
    return std::strerror(error);
}

struct Endpoint;

struct Step
{
    Milliseconds delay{0};
    std::function<void(Endpoint &)> run;
};

struct Endpoint
{
    int id = 0; // TCP connection number, 0 for the other links
    LinkKind link = LinkKind::Tcp;
    int fd = -1;
    CommandScanner scanner{CommandScanner::Mode::Lenient};
    Bytes out;
    bool closeWhenFlushed = false;
    std::deque<Step> steps; // of the answers still to go out
    bool stepArmed = false;
};

struct ImageTransfer
{
    int fd = -1;
    Bytes data;
    std::size_t written = 0;
    std::size_t chunkSize = 0;
    bool connected = false;
    bool closeWhenDone = true;
    bool resetWhenDone = false;
    bool done = false;
};

} // namespace

class VirtualPrinter::Engine
{
public:
    explicit Engine(PrinterOptions options) : options_(std::move(options))
    {
        rules_ = options_.rules;
        ruleTurns_.assign(rules_.size(), 0);
        scan_ = options_.scan;
    }

    ~Engine() { stop(); }

    void start();
    void stop();

    // Shared state, guarded by mutex_.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Rule> rules_;
    std::vector<std::size_t> ruleTurns_;
    ScanScript scan_;
    Recording recording_;
    bool running_ = false;
    bool stoppedByItself_ = false;
    bool refusing_ = false;
    std::vector<std::function<void()>> tasks_;
    std::uint16_t port_ = 0;
    std::string serialPath_;
    std::filesystem::path usbPath_;

    // Callbacks that wake waiting Qt event loops; guarded by wakerMutex_.
    std::mutex wakerMutex_;
    std::map<int, std::function<void()>> wakers_;
    int nextWaker_ = 0;

    bool post(std::function<void()> task);
    // Runs a task on the printer's thread and waits for it; runs it at once
    // when that thread does not run.
    void call(const std::function<void()> &task);
    void notifyChanged();

private:
    // Everything below belongs to the printer's thread once it runs.
    void run();
    void openListener();
    void closeListener();
    bool acceptConnection();
    void readEndpoint(Endpoint &endpoint);
    void onCommand(Endpoint &endpoint, const ScannedItem &command);
    bool answerByRule(Endpoint &endpoint, const ScannedItem &command);
    void answerScan(Endpoint &endpoint, const ScannedItem &command);
    void deliverImage(int endpointId, LinkKind link, const ScanScript &scan);
    void schedule(Endpoint &endpoint, const Answer &answer);
    void enqueue(Endpoint &endpoint, Milliseconds delay, std::function<void(Endpoint &)> run);
    void armNextStep(Endpoint &endpoint);
    void writeTo(Endpoint &endpoint, const Bytes &data);
    void flush(Endpoint &endpoint);
    void finishEndpoint(Endpoint &endpoint, AfterAnswer how);
    Endpoint *find(LinkKind link, int id);
    void startTransfer(const ScanScript &scan);
    void plugUsbNode();
    void unplugUsbNode();
    void openSerial();
    void hangUpSerial();
    void serviceTransfer(ImageTransfer &transfer, short revents);
    void record(bool received, const Endpoint &endpoint, const Bytes &data);
    void recordEvent(PrinterEvent::Kind kind, int connection, std::string detail);
    void writeRecordLine(const std::string &line);
    Microseconds sinceStart() const;
    void closeAll();

    PrinterOptions options_;
    std::thread thread_;
    std::atomic<bool> stopRequested_{false};
    int wakeFd_ = -1;
    int listenFd_ = -1;
    std::unique_ptr<PseudoTerminal> serial_;
    std::unique_ptr<PseudoTerminal> usbTerminal_;
    std::unique_ptr<FakeUsbNode> usbNode_;
    std::vector<std::unique_ptr<Endpoint>> endpoints_;
    std::vector<std::unique_ptr<ImageTransfer>> transfers_;
    std::multimap<Clock::time_point, std::function<void()>> timers_;
    int nextConnection_ = 1;
    Clock::time_point startTime_{};
    Clock::time_point stopTime_{};
    std::FILE *recordFile_ = nullptr;
    std::uint8_t imageChannel_ = 0x01;
    std::uint8_t scanSource_ = 0x01;
    bool imagePending_ = false;
    int imageEndpoint_ = 0;
    LinkKind imageLink_ = LinkKind::Tcp;
    ScanScript pendingScan_;

    friend class VirtualPrinter;
};

void VirtualPrinter::Engine::start()
{
    {
        std::lock_guard lock(mutex_);
        if (running_)
            return;
    }
    if (options_.stopAfter <= Milliseconds(0))
        throw PrinterError("the printer needs a positive time after which it stops");
    try {
        wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wakeFd_ < 0)
            throw PrinterError("eventfd: " + errorText(errno));
        if (options_.tcp) {
            SocketAddress probe;
            if (!loopbackSocketAddress(options_.tcpAddress, options_.tcpPort, probe))
                throw PrinterError("'" + options_.tcpAddress + "' is not a loopback address");
            {
                std::lock_guard lock(mutex_);
                port_ = options_.tcpPort;
            }
            openListener();
        }
        if (options_.pseudoTerminal)
            openSerial();
        if (!options_.usbRoot.empty())
            plugUsbNode();
        if (!options_.recordFile.empty()) {
            recordFile_ = std::fopen(options_.recordFile.c_str(), "w");
            if (!recordFile_)
                throw PrinterError("cannot write " + options_.recordFile.string() + ": " + errorText(errno));
            writeRecordLine("# Bytes received by the virtual printer, one read per W line.");
        }
    } catch (const std::system_error &error) {
        closeAll();
        throw PrinterError(error.what());
    } catch (...) {
        closeAll();
        throw;
    }
    startTime_ = Clock::now();
    stopTime_ = startTime_ + options_.stopAfter;
    stopRequested_ = false;
    {
        std::lock_guard lock(mutex_);
        running_ = true;
        stoppedByItself_ = false;
    }
    thread_ = std::thread([this] { run(); });
}

void VirtualPrinter::Engine::stop()
{
    stopRequested_ = true;
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wakeFd_, &one, sizeof one);
    }
    if (thread_.joinable())
        thread_.join();
    closeAll();
}

void VirtualPrinter::Engine::closeAll()
{
    for (auto &endpoint : endpoints_)
        if (endpoint->link == LinkKind::Tcp && endpoint->fd >= 0)
            close(endpoint->fd);
    endpoints_.clear();
    for (auto &transfer : transfers_)
        if (transfer->fd >= 0)
            close(transfer->fd);
    transfers_.clear();
    timers_.clear();
    closeListener();
    usbNode_.reset();
    usbTerminal_.reset();
    serial_.reset();
    if (recordFile_) {
        std::fclose(recordFile_);
        recordFile_ = nullptr;
    }
    if (wakeFd_ >= 0) {
        close(wakeFd_);
        wakeFd_ = -1;
    }
    {
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    notifyChanged();
}

bool VirtualPrinter::Engine::post(std::function<void()> task)
{
    {
        std::lock_guard lock(mutex_);
        if (!running_)
            return false;
        tasks_.push_back(std::move(task));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wakeFd_, &one, sizeof one);
    return true;
}

void VirtualPrinter::Engine::notifyChanged()
{
    changed_.notify_all();
    std::lock_guard lock(wakerMutex_);
    for (auto &[id, wake] : wakers_)
        wake();
}

void VirtualPrinter::Engine::openListener()
{
    SocketAddress address;
    {
        std::lock_guard lock(mutex_);
        loopbackSocketAddress(options_.tcpAddress, port_, address);
    }
    const int fd = socket(address.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw PrinterError("socket: " + errorText(errno));
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (bind(fd, reinterpret_cast<sockaddr *>(&address.storage), address.length) != 0 || listen(fd, 8) != 0) {
        const int error = errno;
        close(fd);
        throw PrinterError("cannot listen on " + options_.tcpAddress + " port " + std::to_string(port_) +
                           ": " + errorText(error));
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &length);
    listenFd_ = fd;
    std::lock_guard lock(mutex_);
    port_ = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in &>(bound).sin_port
                                             : reinterpret_cast<sockaddr_in6 &>(bound).sin6_port);
}

void VirtualPrinter::Engine::closeListener()
{
    if (listenFd_ >= 0) {
        close(listenFd_);
        listenFd_ = -1;
    }
}

Microseconds VirtualPrinter::Engine::sinceStart() const
{
    return std::chrono::duration_cast<Microseconds>(Clock::now() - startTime_);
}

void VirtualPrinter::Engine::writeRecordLine(const std::string &line)
{
    if (!recordFile_)
        return;
    std::fputs(line.c_str(), recordFile_);
    std::fputc('\n', recordFile_);
    std::fflush(recordFile_);
}

namespace {

std::string stamp(Microseconds at)
{
    char text[32];
    std::snprintf(text, sizeof text, "+%.3f ms", static_cast<double>(at.count()) / 1000.0);
    return text;
}

std::string endpointName(LinkKind link, int connection)
{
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

void VirtualPrinter::Engine::record(bool received, const Endpoint &endpoint, const Bytes &data)
{
    RecordedWrite write{endpoint.link, endpoint.id, sinceStart(), data};
    if (recordFile_) {
        const std::string where = stamp(write.at) + " " + endpointName(endpoint.link, endpoint.id);
        writeRecordLine(received ? "W " + formatStream(data) + "  # " + where
                                 : "# sent " + where + ": " + formatStream(data));
    }
    {
        std::lock_guard lock(mutex_);
        (received ? recording_.received : recording_.sent).push_back(std::move(write));
    }
    notifyChanged();
}

void VirtualPrinter::Engine::recordEvent(PrinterEvent::Kind kind, int connection, std::string detail)
{
    PrinterEvent event{kind, connection, sinceStart(), std::move(detail)};
    writeRecordLine("# event " + stamp(event.at) + ": " + eventName(kind) +
                    (connection ? " (tcp " + std::to_string(connection) + ")" : std::string()) +
                    (event.detail.empty() ? std::string() : ": " + event.detail));
    {
        std::lock_guard lock(mutex_);
        recording_.events.push_back(std::move(event));
    }
    notifyChanged();
}

void VirtualPrinter::Engine::run()
{
    std::vector<pollfd> descriptors;
    while (!stopRequested_) {
        std::erase_if(endpoints_, [](const auto &endpoint) { return endpoint->fd < 0; });
        std::erase_if(transfers_, [](const auto &transfer) { return transfer->fd < 0; });

        descriptors.clear();
        descriptors.push_back({wakeFd_, POLLIN, 0});
        descriptors.push_back({listenFd_, POLLIN, 0});
        for (auto &endpoint : endpoints_)
            descriptors.push_back({endpoint->fd, short(POLLIN | (endpoint->out.empty() ? 0 : POLLOUT)), 0});
        for (auto &transfer : transfers_)
            descriptors.push_back({transfer->fd, short(transfer->done ? POLLIN : POLLOUT), 0});

        const std::size_t polledEndpoints = endpoints_.size();
        const std::size_t polledTransfers = transfers_.size();
        const Clock::time_point now = Clock::now();
        if (now >= stopTime_) {
            recordEvent(PrinterEvent::Kind::StoppedByItself, 0, {});
            std::lock_guard lock(mutex_);
            stoppedByItself_ = true;
            break;
        }
        Clock::time_point wakeAt = stopTime_;
        if (!timers_.empty())
            wakeAt = std::min(wakeAt, timers_.begin()->first);
        const auto wait = std::chrono::ceil<Milliseconds>(std::max(wakeAt - now, Clock::duration(0)));
        if (poll(descriptors.data(), descriptors.size(),
                 static_cast<int>(std::min<long long>(wait.count(), 60000))) < 0 &&
            errno != EINTR)
            break;

        if (descriptors[0].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto got = read(wakeFd_, &count, sizeof count);
            std::vector<std::function<void()>> tasks;
            {
                std::lock_guard lock(mutex_);
                tasks.swap(tasks_);
            }
            for (auto &task : tasks)
                task();
        }
        if (descriptors[1].fd >= 0 && descriptors[1].fd == listenFd_ && (descriptors[1].revents & POLLIN))
            acceptConnection();
        // The endpoints and transfers polled are the first ones of their lists:
        // tasks and accepts only add behind them or mark them closed.
        std::size_t index = 2;
        for (std::size_t i = 0; i < polledEndpoints; ++i, ++index) {
            Endpoint &endpoint = *endpoints_[i];
            if (endpoint.fd < 0 || endpoint.fd != descriptors[index].fd)
                continue;
            const short events = descriptors[index].revents;
            if (events & POLLOUT)
                flush(endpoint);
            if (endpoint.fd >= 0 && (events & (POLLIN | POLLHUP | POLLERR)))
                readEndpoint(endpoint);
        }
        for (std::size_t i = 0; i < polledTransfers; ++i, ++index)
            if (transfers_[i]->fd >= 0 && transfers_[i]->fd == descriptors[index].fd &&
                descriptors[index].revents)
                serviceTransfer(*transfers_[i], descriptors[index].revents);

        const Clock::time_point after = Clock::now();
        while (!timers_.empty() && timers_.begin()->first <= after) {
            auto task = std::move(timers_.begin()->second);
            timers_.erase(timers_.begin());
            task();
        }
    }
    // Tasks posted until now still run, so that no caller waits for ever.
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        tasks.swap(tasks_);
    }
    for (auto &task : tasks)
        task();
    notifyChanged();
}

bool VirtualPrinter::Engine::acceptConnection()
{
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0)
        return false;
    const int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    auto endpoint = std::make_unique<Endpoint>();
    endpoint->id = nextConnection_++;
    endpoint->link = LinkKind::Tcp;
    endpoint->fd = fd;
    recordEvent(PrinterEvent::Kind::Connected, endpoint->id, {});
    endpoints_.push_back(std::move(endpoint));
    return true;
}

void VirtualPrinter::Engine::readEndpoint(Endpoint &endpoint)
{
    char buffer[readChunk];
    const ssize_t got = read(endpoint.fd, buffer, sizeof buffer);
    if (got > 0) {
        const Bytes data(buffer, static_cast<std::size_t>(got));
        record(true, endpoint, data);
        for (const ScannedItem &item : endpoint.scanner.feed(data))
            if (item.kind == ScannedItem::Kind::Command)
                onCommand(endpoint, item);
        return;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    if (endpoint.link == LinkKind::Tcp) {
        recordEvent(PrinterEvent::Kind::PeerClosed, endpoint.id, got < 0 ? errorText(errno) : std::string());
        close(endpoint.fd);
        endpoint.fd = -1;
    }
}

void VirtualPrinter::Engine::onCommand(Endpoint &endpoint, const ScannedItem &command)
{
    const std::string_view bytes = command.bytes;
    if (bytes.starts_with(parseBytes("1D B1")))
        imageChannel_ = command.parameter(0);
    if (answerByRule(endpoint, command))
        return;
    if (bytes.starts_with(parseBytes("1D B8 01")))
        answerScan(endpoint, command);
    else if (bytes == parseBytes("1D BA 02") && imagePending_) {
        imagePending_ = false;
        deliverImage(imageEndpoint_, imageLink_, pendingScan_);
    }
}

bool VirtualPrinter::Engine::answerByRule(Endpoint &endpoint, const ScannedItem &command)
{
    Answer answer;
    {
        std::lock_guard lock(mutex_);
        std::size_t i = 0;
        while (i < rules_.size() && !command.bytes.starts_with(rules_[i].trigger))
            ++i;
        if (i == rules_.size())
            return false;
        const Rule &rule = rules_[i];
        std::size_t &turn = ruleTurns_[i];
        if (turn < rule.answers.size())
            answer = rule.answers[turn];
        else if (rule.repeatLast && !rule.answers.empty())
            answer = rule.answers.back();
        ++turn;
    }
    schedule(endpoint, answer);
    return true;
}

void VirtualPrinter::Engine::answerScan(Endpoint &endpoint, const ScannedItem &command)
{
    ScanScript scan;
    {
        std::lock_guard lock(mutex_);
        scan = scan_;
    }
    if (!scan.enabled)
        return;
    scanSource_ = command.parameter(0);
    const std::uint32_t length = scan.announcedLength.value_or(static_cast<std::uint32_t>(scan.image.size()));
    Bytes reply(imageChannel_ == 0x00 ? 14 : 5, '\0');
    reply[3] = static_cast<char>(scan.status);
    if (imageChannel_ == 0x00)
        for (int i = 0; i < 4; ++i)
            reply[10 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    schedule(endpoint, Answer::bytes(reply, scan.replyDelay));
    if ((scan.status != 0x00 && scan.status != 0x03) || scan.image.empty())
        return;
    if (scanSource_ == 0x01) {
        deliverImage(endpoint.id, endpoint.link, scan);
    } else {
        imagePending_ = true;
        imageEndpoint_ = endpoint.id;
        imageLink_ = endpoint.link;
        pendingScan_ = scan;
    }
}

void VirtualPrinter::Engine::deliverImage(int endpointId, LinkKind link, const ScanScript &scan)
{
    Endpoint *endpoint = find(link, endpointId);
    if (!endpoint)
        return;
    if (imageChannel_ == 0x00) {
        Answer answer;
        const std::size_t chunk = scan.chunkSize ? scan.chunkSize : scan.image.size();
        for (std::size_t offset = 0; offset < scan.image.size(); offset += chunk)
            answer.pieces.push_back(AnswerPiece{Milliseconds(0), scan.image.substr(offset, chunk)});
        schedule(*endpoint, answer);
        return;
    }
    enqueue(*endpoint, Milliseconds(0), [this, scan](Endpoint &) { startTransfer(scan); });
}

void VirtualPrinter::Engine::schedule(Endpoint &endpoint, const Answer &answer)
{
    std::size_t budget = answer.cutAfter.value_or(static_cast<std::size_t>(-1));
    for (const AnswerPiece &piece : answer.pieces) {
        Bytes bytes = piece.bytes.substr(0, budget);
        budget -= bytes.size();
        enqueue(endpoint, piece.delay,
                [this, bytes = std::move(bytes)](Endpoint &target) { writeTo(target, bytes); });
    }
    if (answer.after != AfterAnswer::Nothing)
        enqueue(endpoint, Milliseconds(0),
                [this, how = answer.after](Endpoint &target) { finishEndpoint(target, how); });
}

// The steps of the answers on one link run one after the other, each after
// its pause counted from the step before, as from a printer that works
// through its input one command at a time.
void VirtualPrinter::Engine::enqueue(Endpoint &endpoint, Milliseconds delay,
                                     std::function<void(Endpoint &)> run)
{
    endpoint.steps.push_back(Step{delay, std::move(run)});
    if (!endpoint.stepArmed)
        armNextStep(endpoint);
}

void VirtualPrinter::Engine::armNextStep(Endpoint &endpoint)
{
    endpoint.stepArmed = !endpoint.steps.empty() && endpoint.fd >= 0;
    if (!endpoint.stepArmed)
        return;
    timers_.emplace(Clock::now() + endpoint.steps.front().delay,
                    [this, link = endpoint.link, id = endpoint.id] {
                        Endpoint *target = find(link, id);
                        if (!target || target->steps.empty())
                            return;
                        Step step = std::move(target->steps.front());
                        target->steps.pop_front();
                        step.run(*target);
                        armNextStep(*target);
                    });
}

void VirtualPrinter::Engine::plugUsbNode()
{
    if (usbNode_)
        return;
    usbTerminal_ = std::make_unique<PseudoTerminal>();
    usbNode_ = std::make_unique<FakeUsbNode>(options_.usbRoot, usbTerminal_->slavePath());
    auto endpoint = std::make_unique<Endpoint>();
    endpoint->link = LinkKind::UsbNode;
    endpoint->fd = usbTerminal_->masterDescriptor();
    endpoints_.push_back(std::move(endpoint));
    std::lock_guard lock(mutex_);
    usbPath_ = usbNode_->nodePath();
}

void VirtualPrinter::Engine::unplugUsbNode()
{
    for (auto &endpoint : endpoints_)
        if (endpoint->link == LinkKind::UsbNode)
            endpoint->fd = -1; // the pseudo-terminal owns the descriptor
    // Removing the tree and closing both sides of the terminal: a client's
    // open node then reads a hang-up, as from a printer that was pulled out.
    usbNode_.reset();
    usbTerminal_.reset();
}

void VirtualPrinter::Engine::openSerial()
{
    serial_ = std::make_unique<PseudoTerminal>();
    auto endpoint = std::make_unique<Endpoint>();
    endpoint->link = LinkKind::PseudoTerminal;
    endpoint->fd = serial_->masterDescriptor();
    endpoints_.push_back(std::move(endpoint));
    std::lock_guard lock(mutex_);
    serialPath_ = serial_->slavePath();
}

void VirtualPrinter::Engine::hangUpSerial()
{
    if (!serial_)
        return;
    for (auto &endpoint : endpoints_)
        if (endpoint->link == LinkKind::PseudoTerminal)
            endpoint->fd = -1; // the pseudo-terminal owns the descriptor
    // Closing both of the printer's sides: a client's open port then reads a
    // hang-up, as from a cable pulled out or a printer switched off.
    serial_.reset();
    recordEvent(PrinterEvent::Kind::HungUp, 0, {});
}

Endpoint *VirtualPrinter::Engine::find(LinkKind link, int id)
{
    for (auto &endpoint : endpoints_)
        if (endpoint->link == link && endpoint->id == id && endpoint->fd >= 0)
            return endpoint.get();
    return nullptr;
}

void VirtualPrinter::Engine::writeTo(Endpoint &endpoint, const Bytes &data)
{
    if (endpoint.fd < 0 || data.empty() || endpoint.closeWhenFlushed)
        return;
    record(false, endpoint, data);
    endpoint.out += data;
    flush(endpoint);
}

void VirtualPrinter::Engine::flush(Endpoint &endpoint)
{
    while (!endpoint.out.empty()) {
        const ssize_t written =
            endpoint.link == LinkKind::Tcp
                ? ::send(endpoint.fd, endpoint.out.data(), endpoint.out.size(), MSG_NOSIGNAL)
                : ::write(endpoint.fd, endpoint.out.data(), endpoint.out.size());
        if (written > 0) {
            endpoint.out.erase(0, static_cast<std::size_t>(written));
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        // The client went away; what it did not take is lost, as on a real link.
        endpoint.out.clear();
        if (endpoint.link == LinkKind::Tcp) {
            recordEvent(PrinterEvent::Kind::PeerClosed, endpoint.id, errorText(errno));
            close(endpoint.fd);
            endpoint.fd = -1;
        }
        return;
    }
    if (endpoint.closeWhenFlushed)
        finishEndpoint(endpoint, AfterAnswer::Close);
}

void VirtualPrinter::Engine::finishEndpoint(Endpoint &endpoint, AfterAnswer how)
{
    if (endpoint.fd < 0)
        return;
    if (how == AfterAnswer::HangUp && endpoint.link == LinkKind::PseudoTerminal)
        return hangUpSerial();
    if (how == AfterAnswer::HangUp && endpoint.link == LinkKind::UsbNode)
        return unplugUsbNode();
    // Otherwise only a TCP connection can be closed by the printer; a serial
    // line or a USB node stays.
    if (endpoint.link != LinkKind::Tcp)
        return;
    if (how == AfterAnswer::Reset) {
        const linger abort{1, 0};
        setsockopt(endpoint.fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        close(endpoint.fd);
        endpoint.fd = -1;
        recordEvent(PrinterEvent::Kind::ResetByPrinter, endpoint.id, {});
        return;
    }
    if (!endpoint.out.empty()) {
        endpoint.closeWhenFlushed = true;
        return;
    }
    shutdown(endpoint.fd, SHUT_WR);
    close(endpoint.fd);
    endpoint.fd = -1;
    recordEvent(PrinterEvent::Kind::ClosedByPrinter, endpoint.id, {});
}

void VirtualPrinter::Engine::startTransfer(const ScanScript &scan)
{
    SocketAddress host;
    if (!loopbackSocketAddress(scan.imageHost, scan.imagePort, host)) {
        recordEvent(PrinterEvent::Kind::ImageFailed, 0, "'" + scan.imageHost + "' is not a loopback address");
        return;
    }
    SocketAddress source;
    if (!scan.sourceAddress.empty() &&
        (!loopbackSocketAddress(scan.sourceAddress, 0, source) || source.family != host.family)) {
        recordEvent(PrinterEvent::Kind::ImageFailed, 0,
                    "'" + scan.sourceAddress + "' is not a loopback address of the image server's family");
        return;
    }
    const int fd = socket(host.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        recordEvent(PrinterEvent::Kind::ImageFailed, 0, "socket: " + errorText(errno));
        return;
    }
    if (!scan.sourceAddress.empty() &&
        bind(fd, reinterpret_cast<sockaddr *>(&source.storage), source.length) != 0) {
        recordEvent(PrinterEvent::Kind::ImageFailed, 0,
                    "bind " + scan.sourceAddress + ": " + errorText(errno));
        close(fd);
        return;
    }
    if (connect(fd, reinterpret_cast<sockaddr *>(&host.storage), host.length) != 0 && errno != EINPROGRESS) {
        recordEvent(PrinterEvent::Kind::ImageFailed, 0, "connect: " + errorText(errno));
        close(fd);
        return;
    }
    auto transfer = std::make_unique<ImageTransfer>();
    transfer->fd = fd;
    transfer->data = Bytes(imageHeaderLength, '\0');
    transfer->data[3] = static_cast<char>(scan.imageStatus);
    transfer->data += scan.image.substr(0, scan.resetImageAfter.value_or(Bytes::npos));
    transfer->chunkSize = scan.chunkSize;
    transfer->closeWhenDone = scan.closeImageConnection;
    transfer->resetWhenDone = scan.resetImageAfter.has_value();
    transfers_.push_back(std::move(transfer));
}

void VirtualPrinter::Engine::serviceTransfer(ImageTransfer &transfer, short revents)
{
    auto fail = [&](const std::string &why) {
        recordEvent(PrinterEvent::Kind::ImageFailed, 0, why);
        close(transfer.fd);
        transfer.fd = -1;
    };
    if (transfer.done) {
        // A connection held open: only the server's close matters.
        char sink[256];
        if (read(transfer.fd, sink, sizeof sink) <= 0) {
            close(transfer.fd);
            transfer.fd = -1;
        }
        return;
    }
    if (!transfer.connected) {
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(transfer.fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0 || (revents & (POLLERR | POLLHUP)))
            return fail("connect: " + errorText(error ? error : ECONNREFUSED));
        transfer.connected = true;
        recordEvent(PrinterEvent::Kind::ImageConnected, 0, {});
    }
    while (transfer.written < transfer.data.size()) {
        std::size_t size = transfer.data.size() - transfer.written;
        if (transfer.chunkSize && transfer.written >= imageHeaderLength)
            size = std::min(size, transfer.chunkSize);
        const ssize_t written =
            ::send(transfer.fd, transfer.data.data() + transfer.written, size, MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EAGAIN || errno == EINTR)
                return;
            return fail("send: " + errorText(errno));
        }
        transfer.written += static_cast<std::size_t>(written);
    }
    transfer.done = true;
    recordEvent(PrinterEvent::Kind::ImageSent, 0,
                std::to_string(transfer.data.size() - imageHeaderLength) + " image bytes");
    if (transfer.resetWhenDone) {
        const linger abort{1, 0};
        setsockopt(transfer.fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        close(transfer.fd);
        transfer.fd = -1;
        recordEvent(PrinterEvent::Kind::ResetByPrinter, 0, "image connection");
    } else if (transfer.closeWhenDone) {
        shutdown(transfer.fd, SHUT_WR);
        close(transfer.fd);
        transfer.fd = -1;
    }
}

Bytes Recording::receivedBytes() const
{
    Bytes all;
    for (const RecordedWrite &write : received)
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

VirtualPrinter::VirtualPrinter(PrinterOptions options) : engine_(std::make_unique<Engine>(std::move(options)))
{}

VirtualPrinter::~VirtualPrinter()
{
    stop();
}

void VirtualPrinter::start()
{
    engine_->start();
}

void VirtualPrinter::stop()
{
    engine_->stop();
}

bool VirtualPrinter::running() const
{
    std::lock_guard lock(engine_->mutex_);
    return engine_->running_;
}

bool VirtualPrinter::stoppedByItself() const
{
    std::lock_guard lock(engine_->mutex_);
    return engine_->stoppedByItself_;
}

std::uint16_t VirtualPrinter::tcpPort() const
{
    std::lock_guard lock(engine_->mutex_);
    return engine_->port_;
}

std::string VirtualPrinter::pseudoTerminalPath() const
{
    std::lock_guard lock(engine_->mutex_);
    return engine_->serialPath_;
}

std::filesystem::path VirtualPrinter::usbNodePath() const
{
    std::lock_guard lock(engine_->mutex_);
    return engine_->usbPath_;
}

void VirtualPrinter::setRules(std::vector<Rule> rules)
{
    std::lock_guard lock(engine_->mutex_);
    engine_->rules_ = std::move(rules);
    engine_->ruleTurns_.assign(engine_->rules_.size(), 0);
}

void VirtualPrinter::addRule(Rule rule)
{
    std::lock_guard lock(engine_->mutex_);
    engine_->rules_.insert(engine_->rules_.begin(), std::move(rule));
    engine_->ruleTurns_.insert(engine_->ruleTurns_.begin(), 0);
}

void VirtualPrinter::setScan(ScanScript scan)
{
    std::lock_guard lock(engine_->mutex_);
    engine_->scan_ = std::move(scan);
}

void VirtualPrinter::Engine::call(const std::function<void()> &task)
{
    bool threadRuns = false;
    {
        std::lock_guard lock(mutex_);
        threadRuns = running_ && thread_.joinable();
    }
    if (!threadRuns || std::this_thread::get_id() == thread_.get_id()) {
        task();
        return;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    const bool posted = post([task, done] {
        try {
            task();
            done->set_value();
        } catch (...) {
            done->set_exception(std::current_exception());
        }
    });
    // A printer that stopped meanwhile has no links left to act on.
    if (posted)
        finished.get();
}

void VirtualPrinter::setRefusing(bool refusing)
{
    Engine &engine = *engine_;
    engine.call([&engine, refusing] {
        if (refusing) {
            // Connections the system already completed count as taken.
            while (engine.listenFd_ >= 0 && engine.acceptConnection()) {
            }
            engine.closeListener();
        } else if (engine.listenFd_ < 0 && engine.options_.tcp)
            engine.openListener();
    });
}

void VirtualPrinter::closeConnections()
{
    Engine &engine = *engine_;
    engine.call([&engine] {
        for (auto &endpoint : engine.endpoints_)
            engine.finishEndpoint(*endpoint, AfterAnswer::Close);
    });
}

void VirtualPrinter::resetConnections()
{
    Engine &engine = *engine_;
    engine.call([&engine] {
        for (auto &endpoint : engine.endpoints_)
            engine.finishEndpoint(*endpoint, AfterAnswer::Reset);
    });
}

void VirtualPrinter::send(Bytes data)
{
    Engine &engine = *engine_;
    engine.call([&engine, &data] {
        for (auto &endpoint : engine.endpoints_)
            if (endpoint->fd >= 0)
                engine.schedule(*endpoint, Answer::bytes(data));
    });
}

void VirtualPrinter::unplugUsbNode()
{
    Engine &engine = *engine_;
    engine.call([&engine] { engine.unplugUsbNode(); });
}

void VirtualPrinter::hangUpSerial()
{
    Engine &engine = *engine_;
    engine.call([&engine] { engine.hangUpSerial(); });
}

void VirtualPrinter::reopenSerial()
{
    Engine &engine = *engine_;
    if (!engine.options_.pseudoTerminal)
        throw PrinterError("the printer serves no serial line");
    engine.call([&engine] {
        try {
            engine.hangUpSerial();
            engine.openSerial();
        } catch (const std::system_error &error) {
            throw PrinterError(error.what());
        }
    });
}

void VirtualPrinter::plugUsbNode()
{
    Engine &engine = *engine_;
    if (engine.options_.usbRoot.empty())
        throw PrinterError("the printer has no USB root to plug a node into");
    engine.call([&engine] {
        try {
            engine.plugUsbNode();
        } catch (const std::system_error &error) {
            throw PrinterError(error.what());
        }
    });
}

void VirtualPrinter::pushImage(const ScanScript &scan)
{
    Engine &engine = *engine_;
    engine.call([&engine, &scan] { engine.startTransfer(scan); });
}

Recording VirtualPrinter::recording() const
{
    std::lock_guard lock(engine_->mutex_);
    return engine_->recording_;
}

Bytes VirtualPrinter::received() const
{
    std::lock_guard lock(engine_->mutex_);
    return engine_->recording_.receivedBytes();
}

void VirtualPrinter::clearRecording()
{
    std::lock_guard lock(engine_->mutex_);
    engine_->recording_ = Recording{};
}

bool VirtualPrinter::waitUntil(const std::function<bool(const Recording &)> &condition, Milliseconds timeout)
{
    Engine &engine = *engine_;
    const Clock::time_point deadline = Clock::now() + timeout;
    auto holds = [&] {
        std::lock_guard lock(engine.mutex_);
        return condition(engine.recording_);
    };
    if (QCoreApplication::instance() && QThread::currentThread()->eventDispatcher()) {
        // Let the caller's Qt events run (its sockets, its timers) while waiting;
        // the printer's thread wakes the loop on every change.
        QEventLoop loop;
        QTimer deadlineTimer;
        deadlineTimer.setSingleShot(true);
        QObject::connect(&deadlineTimer, &QTimer::timeout, &loop, &QEventLoop::quit);
        int waker = 0;
        {
            std::lock_guard lock(engine.wakerMutex_);
            waker = engine.nextWaker_++;
            engine.wakers_[waker] = [&loop] {
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            };
        }
        bool result = holds();
        while (!result && Clock::now() < deadline) {
            deadlineTimer.start(
                static_cast<int>(std::chrono::ceil<Milliseconds>(deadline - Clock::now()).count()));
            loop.exec();
            result = holds();
        }
        std::lock_guard lock(engine.wakerMutex_);
        engine.wakers_.erase(waker);
        return result;
    }
    std::unique_lock lock(engine.mutex_);
    return engine.changed_.wait_until(lock, deadline, [&] { return condition(engine.recording_); });
}

bool VirtualPrinter::waitForReceived(std::size_t byteCount, Milliseconds timeout)
{
    return waitUntil(
        [byteCount](const Recording &recording) {
            std::size_t total = 0;
            for (const RecordedWrite &write : recording.received)
                total += write.bytes.size();
            return total >= byteCount;
        },
        timeout);
}

bool VirtualPrinter::waitForEvent(PrinterEvent::Kind kind, Milliseconds timeout)
{
    return waitUntil([kind](const Recording &recording) { return recording.has(kind); }, timeout);
}

bool isLoopbackAddress(const std::string &address)
{
    SocketAddress ignored;
    return loopbackSocketAddress(address, 0, ignored);
}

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

} // namespace zel::sim
