/*
 * Runs the virtual printer on a thread of its own. Engine::start opens the links that
 * PrinterOptions asks for and starts run(), a poll loop over an eventfd, the TCP listener, the
 * link endpoints and any image pushes. The loop reads commands, takes answers from the RuleBook or
 * the scan script, and queues each answer's steps per endpoint behind a single armed timer. Other
 * threads reach the loop only through post() and call(), which hand it tasks and wake it through
 * the eventfd, or through the Recorder and the fields guarded by mutex_. stop() or the stop time
 * ends the loop, and closeAll then releases every link.
 */
#include "virtual_printer.h"

#include "image_push.h"
#include "loopback_socket.h"
#include "printer_links.h"
#include "rule_engine.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <future>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace zel::sim {

using Clock = std::chrono::steady_clock;

// The printer's thread: a poll loop over its links and image pushes that
// answers commands by the rules and the scan script, runs the answers' steps
// on their timers and the tasks callers post.
class VirtualPrinter::Engine
{
public:
    // The rules and the scan script are read from `options` before it moves.
    explicit Engine(PrinterOptions options)
        : rules_(options.rules), scan_(options.scan), options_(std::move(options))
    {}

    ~Engine() { stop(); }

    void start();
    void stop();

    Recorder recorder_;
    RuleBook rules_;

    // Shared state, guarded by mutex_.
    mutable std::mutex mutex_;
    ScanScript scan_;
    // True from the end of start() until run() leaves its loop or closeAll runs; post() accepts
    // tasks only while it is set.
    bool running_ = false;
    // Set to true only when the stop time passes; start() clears it, and stop() never sets it.
    bool stoppedByItself_ = false;
    // Filled by post() and emptied by the loop after the eventfd wakes it.
    std::vector<std::function<void()>> tasks_;
    // Holds the requested port until openListener runs, then the port the listener got.
    std::uint16_t port_ = 0;
    std::string serialPath_;
    std::filesystem::path usbPath_;

    bool post(std::function<void()> task);
    // Runs a task on the printer's thread and waits for it; runs it at once
    // when that thread does not run.
    void call(const std::function<void()> &task);

private:
    // Everything below belongs to the printer's thread once it runs.
    void run();
    void openListener();
    bool acceptConnection();
    void readEndpoint(Endpoint &endpoint);
    void onCommand(Endpoint &endpoint, const ScannedItem &command);
    void answerScan(Endpoint &endpoint, const ScannedItem &command);
    void deliverImage(int endpointId, LinkKind link, const ScanScript &scan);
    void schedule(Endpoint &endpoint, const Answer &answer);
    void enqueue(Endpoint &endpoint, Milliseconds delay, std::function<void(Endpoint &)> run);
    void armNextStep(Endpoint &endpoint);
    void writeTo(Endpoint &endpoint, const Bytes &data);
    void flush(Endpoint &endpoint);
    void finishEndpoint(Endpoint &endpoint, AfterAnswer how);
    void addEndpoint(LinkKind link, int fd, int id = 0);
    // The endpoints of a pseudo-terminal that is about to close.
    void forgetEndpoints(LinkKind link);
    Endpoint *find(LinkKind link, int id);
    void startImagePush(const ScanScript &scan);
    void plugUsbNode();
    void unplugUsbNode();
    void openSerial();
    void hangUpSerial();
    void closeAll();

    // Declared after rules_ and scan_, so the constructor fills those from options before moving
    // it here.
    PrinterOptions options_;
    std::thread thread_;
    // Read by run() without mutex_. stop() sets it and then writes the eventfd so that a blocked
    // poll returns.
    std::atomic<bool> stopRequested_{false};
    // An eventfd whose counter makes poll report it readable; post() and stop() each write 1 to
    // it.
    int wakeFd_ = -1;
    TcpListener listener_;
    std::unique_ptr<PseudoTerminal> serial_;
    std::unique_ptr<UsbNodeLink> usbNode_;
    std::vector<std::unique_ptr<Endpoint>> endpoints_;
    std::vector<std::unique_ptr<ImagePush>> pushes_;
    // Due times in order. It is a multimap because several steps can fall due at the same instant.
    std::multimap<Clock::time_point, std::function<void()>> timers_;
    // start() does not reset it, so connection numbers keep rising over restarts of the same
    // printer.
    int nextConnection_ = 1;
    Clock::time_point stopTime_{};
    // Set from the first parameter of a command beginning 1D B1. With 0x00 the image goes out on
    // the command link; with any other value it goes by image push.
    std::uint8_t imageChannel_ = 0x01;
    std::uint8_t scanSource_ = 0x01;
    // A scan whose image waits for 1D BA 02, together with the endpoint to send on and the script
    // as it was at the scan.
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
        // A second start while the printer is running does nothing.
        if (running_)
            return;
    }
    if (options_.stopAfter <= Milliseconds(0))
        throw PrinterError("the printer needs a positive time after which it stops");
    // Errors from the links become PrinterError, and in every failing case the links opened so far
    // are closed again.
    try {
        wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (wakeFd_ < 0)
            throw PrinterError("eventfd: " + errorText(errno));
        if (options_.tcp) {
            {
                std::lock_guard lock(mutex_);
                // Stored first because openListener takes the port from port_.
                port_ = options_.tcpPort;
            }
            openListener();
        }
        if (options_.pseudoTerminal)
            openSerial();
        if (!options_.usbRoot.empty())
            plugUsbNode();
        if (!options_.recordFile.empty())
            recorder_.writeTo(options_.recordFile);
    } catch (const std::system_error &error) {
        closeAll();
        throw PrinterError(error.what());
    } catch (...) {
        closeAll();
        throw;
    }
    // The times in the recording and the stop time both count from this instant.
    stopTime_ = recorder_.startClock() + options_.stopAfter;
    stopRequested_ = false;
    {
        std::lock_guard lock(mutex_);
        running_ = true;
        stoppedByItself_ = false;
    }
    // The thread starts only after running_ is set. Tasks posted before run() first polls wait in
    // tasks_ and in the eventfd counter.
    thread_ = std::thread([this] { run(); });
}

void VirtualPrinter::Engine::stop()
{
    stopRequested_ = true;
    if (wakeFd_ >= 0) {
        const std::uint64_t one = 1;
        // The write wakes a poll that would otherwise sleep until its next timer or the stop time.
        [[maybe_unused]] const auto written = write(wakeFd_, &one, sizeof one);
    }
    if (thread_.joinable())
        thread_.join();
    // After the join no other thread touches the links, so closeAll runs on the caller's thread.
    closeAll();
}

void VirtualPrinter::Engine::closeAll()
{
    // Only TCP descriptors are closed here. Those of the pseudo-terminal and the USB node belong
    // to serial_ and usbNode_ and close when those are reset.
    for (auto &endpoint : endpoints_)
        if (endpoint->link == LinkKind::Tcp && endpoint->fd >= 0)
            close(endpoint->fd);
    endpoints_.clear();
    pushes_.clear();
    timers_.clear();
    listener_.close();
    usbNode_.reset();
    serial_.reset();
    recorder_.closeFile();
    if (wakeFd_ >= 0) {
        close(wakeFd_);
        wakeFd_ = -1;
    }
    {
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    // Wakes waiting callers so that they see the printer has stopped.
    recorder_.notify();
}

bool VirtualPrinter::Engine::post(std::function<void()> task)
{
    {
        std::lock_guard lock(mutex_);
        // A stopped printer takes no tasks, and the caller learns this from the false.
        if (!running_)
            return false;
        tasks_.push_back(std::move(task));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = write(wakeFd_, &one, sizeof one);
    return true;
}

void VirtualPrinter::Engine::openListener()
{
    std::uint16_t port = 0;
    {
        std::lock_guard lock(mutex_);
        port = port_;
    }
    // The listener is opened without holding mutex_. Afterwards port_ holds the port actually in
    // use, so a reopen by setRefusing(false) asks for that same port.
    port = listener_.open(options_.tcpAddress, port);
    std::lock_guard lock(mutex_);
    port_ = port;
}

void VirtualPrinter::Engine::run()
{
    std::vector<pollfd> descriptors;
    while (!stopRequested_) {
        // Endpoints and pushes closed in the last round are dropped before the descriptor list is
        // built, so that slots from index 2 on line up with endpoints_ and then pushes_.
        std::erase_if(endpoints_, [](const auto &endpoint) { return endpoint->fd < 0; });
        std::erase_if(pushes_, [](const auto &push) { return push->descriptor() < 0; });

        descriptors.clear();
        // Slot 0 is always the eventfd and slot 1 the listener. A closed listener gives -1, which
        // poll ignores.
        descriptors.push_back({wakeFd_, POLLIN, 0});
        descriptors.push_back({listener_.descriptor(), POLLIN, 0});
        // POLLOUT is asked for only while output is waiting, so a writable socket does not wake
        // the loop for nothing.
        for (auto &endpoint : endpoints_)
            descriptors.push_back({endpoint->fd, short(POLLIN | (endpoint->out.empty() ? 0 : POLLOUT)), 0});
        for (auto &push : pushes_)
            descriptors.push_back({push->descriptor(), push->pollEvents(), 0});

        const std::size_t polledEndpoints = endpoints_.size();
        const std::size_t polledPushes = pushes_.size();
        const Clock::time_point now = Clock::now();
        // The stop time is checked before each poll; once it has passed, StoppedByItself is
        // recorded and the loop ends.
        if (now >= stopTime_) {
            recorder_.event(PrinterEvent::Kind::StoppedByItself, 0);
            std::lock_guard lock(mutex_);
            stoppedByItself_ = true;
            break;
        }
        Clock::time_point wakeAt = stopTime_;
        if (!timers_.empty())
            wakeAt = std::min(wakeAt, timers_.begin()->first);
        // Waits until the earliest timer or the stop time. Rounding up to whole milliseconds keeps
        // poll from waking just before a timer is due; for example, 2.3 ms waits 3 ms. The wait is
        // capped at 60000 ms.
        const auto wait = std::chrono::ceil<Milliseconds>(std::max(wakeAt - now, Clock::duration(0)));
        // A failing poll ends the loop, unless the failure was an interrupted call.
        if (poll(descriptors.data(), descriptors.size(),
                 static_cast<int>(std::min<long long>(wait.count(), 60000))) < 0 &&
            errno != EINTR)
            break;

        if (descriptors[0].revents & POLLIN) {
            std::uint64_t count = 0;
            // Reading resets the eventfd counter, so several posts lead to one wake-up that runs
            // all queued tasks. The tasks run without mutex_, so they may post again.
            [[maybe_unused]] const auto got = read(wakeFd_, &count, sizeof count);
            std::vector<std::function<void()>> tasks;
            {
                std::lock_guard lock(mutex_);
                tasks.swap(tasks_);
            }
            for (auto &task : tasks)
                task();
        }
        // The listener's descriptor is compared again because a task that just ran may have closed
        // or reopened it.
        if (descriptors[1].fd >= 0 && descriptors[1].fd == listener_.descriptor() &&
            (descriptors[1].revents & POLLIN))
            acceptConnection();
        // The endpoints and pushes polled are the first ones of their lists:
        // tasks and accepts only add behind them or mark them closed.
        std::size_t index = 2;
        for (std::size_t i = 0; i < polledEndpoints; ++i, ++index) {
            Endpoint &endpoint = *endpoints_[i];
            // Skips an endpoint that was closed since the poll, or whose descriptor has changed.
            if (endpoint.fd < 0 || endpoint.fd != descriptors[index].fd)
                continue;
            const short events = descriptors[index].revents;
            // Output is flushed before reading. A failed flush closes a TCP endpoint, which then
            // is not read.
            if (events & POLLOUT)
                flush(endpoint);
            // POLLHUP and POLLERR also lead to a read, and that read reports the client gone.
            if (endpoint.fd >= 0 && (events & (POLLIN | POLLHUP | POLLERR)))
                readEndpoint(endpoint);
        }
        for (std::size_t i = 0; i < polledPushes; ++i, ++index)
            if (pushes_[i]->descriptor() >= 0 && pushes_[i]->descriptor() == descriptors[index].fd &&
                descriptors[index].revents)
                pushes_[i]->service(descriptors[index].revents);

        const Clock::time_point after = Clock::now();
        // Runs every timer due by now. Tasks may arm new timers, and those that fall due later
        // than after wait for the next round.
        while (!timers_.empty() && timers_.begin()->first <= after) {
            // The task is moved out and erased before it runs, because it may change timers_.
            auto task = std::move(timers_.begin()->second);
            timers_.erase(timers_.begin());
            task();
        }
    }
    // Tasks posted until now still run, so that no caller waits for ever.
    std::vector<std::function<void()>> tasks;
    {
        // running_ is cleared under the same lock as the swap, so no post() after this point can
        // add a task that would never run.
        std::lock_guard lock(mutex_);
        running_ = false;
        tasks.swap(tasks_);
    }
    for (auto &task : tasks)
        task();
    recorder_.notify();
}

bool VirtualPrinter::Engine::acceptConnection()
{
    const int fd = listener_.accept();
    if (fd < 0)
        return false;
    const int id = nextConnection_++;
    recorder_.event(PrinterEvent::Kind::Connected, id);
    addEndpoint(LinkKind::Tcp, fd, id);
    return true;
}

void VirtualPrinter::Engine::addEndpoint(LinkKind link, int fd, int id)
{
    auto endpoint = std::make_unique<Endpoint>();
    endpoint->id = id;
    endpoint->link = link;
    endpoint->fd = fd;
    endpoints_.push_back(std::move(endpoint));
}

void VirtualPrinter::Engine::readEndpoint(Endpoint &endpoint)
{
    const EndpointRead read = readFrom(endpoint);
    if (!read.data.empty()) {
        recorder_.received(endpoint.link, endpoint.id, read.data);
        // Each read is recorded as it arrived and then fed to the endpoint's scanner; only items
        // of kind Command reach onCommand.
        for (const ScannedItem &item : endpoint.scanner.feed(read.data))
            if (item.kind == ScannedItem::Kind::Command)
                onCommand(endpoint, item);
        return;
    }
    // A read with no data matters only when readFrom reports the client gone; the endpoint is then
    // dropped at the start of the next loop round.
    if (read.clientGone) {
        recorder_.event(PrinterEvent::Kind::PeerClosed, endpoint.id, read.why);
        close(endpoint.fd);
        endpoint.fd = -1;
    }
}

void VirtualPrinter::Engine::onCommand(Endpoint &endpoint, const ScannedItem &command)
{
    const std::string_view bytes = command.bytes;
    // The channel is taken before the rules are asked, so it is noted even when a rule answers
    // this command.
    if (bytes.starts_with(parseBytes("1D B1")))
        imageChannel_ = command.parameter(0);
    // Rules come first. The scan script and the pending image are used only when no rule matches,
    // and a rule that has turned silent still counts as a match.
    if (const std::optional<Answer> answer = rules_.answerTo(bytes)) {
        schedule(endpoint, *answer);
        return;
    }
    if (bytes.starts_with(parseBytes("1D B8 01")))
        answerScan(endpoint, command);
    else if (bytes == parseBytes("1D BA 02") && imagePending_) {
        // Only a command of exactly 1D BA 02 releases the pending image. The flag is cleared
        // first, so the image goes out once.
        imagePending_ = false;
        deliverImage(imageEndpoint_, imageLink_, pendingScan_);
    }
}

void VirtualPrinter::Engine::answerScan(Endpoint &endpoint, const ScannedItem &command)
{
    ScanScript scan;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock because setScan may replace scan_ from another thread.
        scan = scan_;
    }
    if (!scan.enabled)
        return;
    scanSource_ = command.parameter(0);
    const std::uint32_t length = scan.announcedLength.value_or(static_cast<std::uint32_t>(scan.image.size()));
    // Example: on channel 00 with status 00 and an image of 70000 bytes (0x00011170), the reply
    // has 14 bytes, with byte 3 = 00 and bytes 10 to 13 = 70 11 01 00, lowest byte first. On
    // another channel it has 5 bytes with only byte 3 set.
    Bytes reply(imageChannel_ == 0x00 ? 14 : 5, '\0');
    reply[3] = static_cast<char>(scan.status);
    if (imageChannel_ == 0x00)
        for (int i = 0; i < 4; ++i)
            reply[10 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    schedule(endpoint, Answer::bytes(reply, scan.replyDelay));
    // The reply still goes out, but no image follows for a status other than 00 or 03, or for an
    // empty image.
    if ((scan.status != 0x00 && scan.status != 0x03) || scan.image.empty())
        return;
    // A first parameter of 01 sends the image at once; any other value holds it until 1D BA 02.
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
    // The endpoint is looked up again by link and id, since it may have closed before a pending
    // image is released.
    Endpoint *endpoint = find(link, endpointId);
    if (!endpoint)
        return;
    if (imageChannel_ == 0x00) {
        Answer answer;
        // Example: 10 image bytes with chunkSize 4 go out as pieces of 4, 4 and 2 bytes; chunkSize
        // 0 sends a single piece.
        const std::size_t chunk = scan.chunkSize ? scan.chunkSize : scan.image.size();
        for (std::size_t offset = 0; offset < scan.image.size(); offset += chunk)
            answer.pieces.push_back(AnswerPiece{Milliseconds(0), scan.image.substr(offset, chunk)});
        // Queued behind the status reply on the same endpoint, so the image never overtakes the
        // reply.
        schedule(*endpoint, answer);
        return;
    }
    // The push is queued as a step of this endpoint, so it starts only after the reply queued
    // before it has been written.
    enqueue(*endpoint, Milliseconds(0), [this, scan](Endpoint &) { startImagePush(scan); });
}

void VirtualPrinter::Engine::startImagePush(const ScanScript &scan)
{
    // When ImagePush::start returns nothing, no push is kept.
    if (auto push = ImagePush::start(scan, recorder_))
        pushes_.push_back(std::move(push));
}

void VirtualPrinter::Engine::schedule(Endpoint &endpoint, const Answer &answer)
{
    for (AnswerStep &step : answerSteps(answer)) {
        if (step.after == AfterAnswer::Nothing)
            enqueue(endpoint, step.delay,
                    [this, bytes = std::move(step.bytes)](Endpoint &target) { writeTo(target, bytes); });
        else
            enqueue(endpoint, step.delay,
                    [this, how = step.after](Endpoint &target) { finishEndpoint(target, how); });
    }
}

// The steps of the answers on one link run one after the other, each after
// its pause counted from the step before, as from a printer that works
// through its input one command at a time.
void VirtualPrinter::Engine::enqueue(Endpoint &endpoint, Milliseconds delay,
                                     std::function<void(Endpoint &)> run)
{
    endpoint.steps.push_back(Step{delay, std::move(run)});
    // Only one timer per endpoint is armed at a time; further steps wait in the queue.
    if (!endpoint.stepArmed)
        armNextStep(endpoint);
}

void VirtualPrinter::Engine::armNextStep(Endpoint &endpoint)
{
    // Steps left on a closed endpoint are never armed, so they never run.
    endpoint.stepArmed = !endpoint.steps.empty() && endpoint.fd >= 0;
    if (!endpoint.stepArmed)
        return;
    // The pause counts from now, just after the previous step ran. For example, steps of 100 ms
    // and 50 ms run 100 ms and 150 ms after the first one was armed.
    timers_.emplace(Clock::now() + endpoint.steps.front().delay,
                    [this, link = endpoint.link, id = endpoint.id] {
                        // The timer holds the link and id, not a pointer, because the endpoint may
                        // be erased before it fires. find then returns null and the timer does
                        // nothing.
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
    // Plugging twice keeps the node that is already there.
    if (usbNode_)
        return;
    usbNode_ = std::make_unique<UsbNodeLink>(options_.usbRoot);
    addEndpoint(LinkKind::UsbNode, usbNode_->descriptor());
    std::lock_guard lock(mutex_);
    usbPath_ = usbNode_->nodePath();
}

void VirtualPrinter::Engine::unplugUsbNode()
{
    // Endpoints are marked closed before their owner closes the descriptor, so later steps and
    // loop rounds skip them.
    forgetEndpoints(LinkKind::UsbNode);
    // Removing the tree and closing both sides of the terminal: a client's
    // open node then reads a hang-up, as from a printer that was pulled out.
    usbNode_.reset();
}

void VirtualPrinter::Engine::openSerial()
{
    serial_ = std::make_unique<PseudoTerminal>();
    addEndpoint(LinkKind::PseudoTerminal, serial_->masterDescriptor());
    std::lock_guard lock(mutex_);
    // The path is stored under mutex_ for pseudoTerminalPath().
    serialPath_ = serial_->slavePath();
}

void VirtualPrinter::Engine::hangUpSerial()
{
    if (!serial_)
        return;
    forgetEndpoints(LinkKind::PseudoTerminal);
    // Closing both of the printer's sides: a client's open port then reads a
    // hang-up, as from a cable pulled out or a printer switched off.
    serial_.reset();
    // Unlike unplugging the USB node, a hang-up is recorded as an event.
    recorder_.event(PrinterEvent::Kind::HungUp, 0);
}

void VirtualPrinter::Engine::forgetEndpoints(LinkKind link)
{
    for (auto &endpoint : endpoints_)
        if (endpoint->link == link)
            endpoint->fd = -1; // the pseudo-terminal owns the descriptor
}

Endpoint *VirtualPrinter::Engine::find(LinkKind link, int id)
{
    // Closed endpoints never match, so a caller holding an old link and id gets null.
    for (auto &endpoint : endpoints_)
        if (endpoint->link == link && endpoint->id == id && endpoint->fd >= 0)
            return endpoint.get();
    return nullptr;
}

void VirtualPrinter::Engine::writeTo(Endpoint &endpoint, const Bytes &data)
{
    if (endpoint.fd < 0 || data.empty() || endpoint.closeWhenFlushed)
        return;
    // The bytes are recorded as sent when they are queued, which may be before they reach the
    // socket.
    recorder_.sent(endpoint.link, endpoint.id, data);
    endpoint.out += data;
    flush(endpoint);
}

void VirtualPrinter::Engine::flush(Endpoint &endpoint)
{
    std::string why;
    if (!writeOut(endpoint, why)) {
        // A failing write closes only a TCP connection; the serial line and the USB node keep
        // their descriptor.
        if (endpoint.link == LinkKind::Tcp) {
            recorder_.event(PrinterEvent::Kind::PeerClosed, endpoint.id, why);
            close(endpoint.fd);
            endpoint.fd = -1;
        }
        return;
    }
    // Once the deferred output has drained, the deferred orderly close follows.
    if (endpoint.out.empty() && endpoint.closeWhenFlushed)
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
    // A reset does not wait for pending output.
    if (how == AfterAnswer::Reset) {
        resetSocket(endpoint.fd);
        recorder_.event(PrinterEvent::Kind::ResetByPrinter, endpoint.id);
        return;
    }
    // Pending output defers the close until flush empties it. Meanwhile writeTo refuses new bytes.
    if (!endpoint.out.empty()) {
        endpoint.closeWhenFlushed = true;
        return;
    }
    closeSocketInOrder(endpoint.fd);
    recorder_.event(PrinterEvent::Kind::ClosedByPrinter, endpoint.id);
}

void VirtualPrinter::Engine::call(const std::function<void()> &task)
{
    bool threadRuns = false;
    {
        std::lock_guard lock(mutex_);
        threadRuns = running_ && thread_.joinable();
    }
    // The task runs inline when no thread is running, or when the caller is already on the
    // printer's thread, where waiting for the future would never end.
    if (!threadRuns || std::this_thread::get_id() == thread_.get_id()) {
        task();
        return;
    }
    // The promise is shared with the task, so it lives until the task has run. An exception thrown
    // by the task reaches the caller through finished.get(), and run() runs the tasks left at its
    // end, so get() returns even when the loop stops.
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
    // The turns start again at 0 for the new rules.
    engine_->rules_.set(std::move(rules));
}

void VirtualPrinter::addRule(Rule rule)
{
    engine_->rules_.addFirst(std::move(rule));
}

void VirtualPrinter::setScan(ScanScript scan)
{
    std::lock_guard lock(engine_->mutex_);
    // Takes effect at the next scan; a pending image keeps the script it was scanned with.
    engine_->scan_ = std::move(scan);
}

void VirtualPrinter::setRefusing(bool refusing)
{
    Engine &engine = *engine_;
    // Refusing first takes every connection already waiting, recording each as Connected, and then
    // closes the listener. Allowing again reopens the listener only when the options ask for TCP.
    engine.call([&engine, refusing] {
        if (refusing) {
            // Connections the system already completed count as taken.
            while (engine.listener_.isOpen() && engine.acceptConnection()) {
            }
            engine.listener_.close();
        } else if (!engine.listener_.isOpen() && engine.options_.tcp)
            engine.openListener();
    });
}

void VirtualPrinter::closeConnections()
{
    Engine &engine = *engine_;
    engine.call([&engine] {
        // finishEndpoint leaves serial and USB endpoints alone, so only TCP connections close.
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
    // data is captured by reference; call returns only after the task has run, or at once when the
    // task could not be posted. Each open endpoint gets the bytes as an answer queued behind its
    // pending steps.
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
    // The option is checked on the caller's thread, so the error comes before any task is posted.
    if (!engine.options_.pseudoTerminal)
        throw PrinterError("the printer serves no serial line");
    engine.call([&engine] {
        // The old line hangs up and HungUp is recorded before a new pseudo-terminal opens and its
        // path is stored again. A system error travels back to the caller as PrinterError through
        // the promise.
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
    // The scan is taken by reference, like data in send. The push starts at once, outside any
    // endpoint's step queue.
    engine.call([&engine, &scan] { engine.startImagePush(scan); });
}

Recording VirtualPrinter::recording() const
{
    return engine_->recorder_.copy();
}

Bytes VirtualPrinter::received() const
{
    return engine_->recorder_.receivedBytes();
}

void VirtualPrinter::clearRecording()
{
    engine_->recorder_.clear();
}

bool VirtualPrinter::waitUntil(const std::function<bool(const Recording &)> &condition, Milliseconds timeout)
{
    return engine_->recorder_.waitUntil(condition, timeout);
}

bool VirtualPrinter::waitForReceived(std::size_t byteCount, Milliseconds timeout)
{
    return waitUntil(
        [byteCount](const Recording &recording) {
            std::size_t total = 0;
            // Counts the received bytes of every link and connection together.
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
    // The address counts as loopback when loopbackSocketAddress accepts it; port 0 and the
    // filled-in address are not used further.
    SocketAddress ignored;
    return loopbackSocketAddress(address, 0, ignored);
}

} // namespace zel::sim
