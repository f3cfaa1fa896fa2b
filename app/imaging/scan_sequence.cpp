#include "scan_sequence.h"

#include "link/commands.h"
#include "link/link_error.h"
#include "link/printer_link.h"
#include "link/scope_end.h"

#include <algorithm>
#include <system_error>

namespace zel::imaging {
namespace {

// The most bytes taken from the USB receive queue before events run again.
constexpr std::size_t usbTakePerPass = 1 << 20;

} // namespace

ScanSequence::ScanSequence(ScanSetup setup, ScanView &view)
    : setup_(std::move(setup)), view_(view), server_(view, setup_.imageLimits)
{}

const Clock &ScanSequence::clock() const
{
    static const SteadyClock steady;
    return setup_.clock ? *setup_.clock : steady;
}

void ScanSequence::cancel()
{
    if (!running_)
        return;
    cancelled_ = true;
    // The writing stops at its next band; a program that ends meanwhile never
    // gets there.
    if (writing_)
        setup_.images.removeUnfinishedScan();
}

ScanSequence::End ScanSequence::run(ScanSource source, ScanSides sides)
{
    running_ = true;
    cancelled_ = false;
    const CommMode mode = setup_.link.commMode();
    view_.enableScan(false);
    view_.showMicrText("");
    view_.showBlank();
    view_.clearStatus();
    view_.add(scanText::scanning);
    // Whatever happens to this scan, the previous check is neither shown nor
    // printed any more.
    setup_.images.removeSideImages();
    view_.showScan(ShownScan{});

    End end = End::Error;
    try {
        end = scan(mode, source, sides);
    } catch (const ConnectionLost &lost) {
        end = stopWithError(mode, errorDeviceIo, std::string("Connection lost (") + lost.what() + ")");
    } catch (const LinkError &error) {
        end = stopWithError(mode, errorDeviceIo, std::string("Device I/O error (") + error.what() + ")");
    } catch (const std::exception &error) {
        end = stopWithError(mode, errorInternal, std::string("Internal error (") + error.what() + ")");
    }
    // Clear Printer gave the button back already; a window closed during the
    // scan may be shown again. The list says why the scan ended.
    if (end == End::Cancelled) {
        view_.enableScan(true);
        view_.add(scanText::stopped);
    }
    running_ = false;
    return end;
}

ScanSequence::End ScanSequence::scan(CommMode mode, ScanSource source, ScanSides sides)
{
    if (!hasImageChannel(mode)) {
        view_.add(scanText::noImageChannel);
        giveButtonsBack(mode);
        return End::Displayed;
    }
    if (const std::optional<End> stopped = startScan(mode, source, sides))
        return *stopped;
    const TimePoint replyTimeEnds = clock().now() + Milliseconds{setup_.timings.statusReplyMs};
    const bool replied = waitForStatusReply(mode);
    if (cancelled_) {
        leaveLateReplyToLink(mode, replyTimeEnds);
        return End::Cancelled;
    }
    if (!replied)
        return recover(mode, scanText::timeOut);
    const StatusReply status = readStatusReply(mode);
    if (!scanSucceeded(status.status))
        return recover(mode, scanText::invalidStatus(status.status));
    if (mode == CommMode::Usb &&
        (!status.imageLength || *status.imageLength == 0 || *status.imageLength > server_.limits().maxBytes))
        return recover(mode, scanText::badImageLength(status.imageLength.value_or(0)));
    if (source != ScanSource::SlipTable)
        setup_.link.Transmit(cmd::gsBA(0x02));

    std::optional<Bytes> image = receiveImage(mode, status.imageLength);
    if (cancelled_)
        return End::Cancelled;
    if (!image)
        return recover(mode, server_.state() == ImageServer::State::Failed ? "" : scanText::imageTimeOut);
    const ConversionResult converted = convertImage(*image);
    // What is shown comes from the side images; the received bytes go first.
    image.reset();
    if (cancelled_)
        return End::Cancelled;
    return display(converted, mode, source, sides);
}

std::optional<ScanSequence::End> ScanSequence::startScan(CommMode mode, ScanSource source, ScanSides sides)
{
    PrinterLink &link = setup_.link;
    awaitStoppedScan(mode);
    if (cancelled_)
        return End::Cancelled;
    link.PurgeInComm();
    if (imagesOverNetwork(mode)) {
        if (const std::optional<RunTimeError> failure = server_.StartImageServer(link.settings().sIPAddress))
            return stopWithError(mode, failure->number, failure->description);
    }
    link.PurgeOutComm();
    for (const Bytes &command : scanCommands(mode, source, sides))
        link.Transmit(command);
    return std::nullopt;
}

ScanSequence::End ScanSequence::display(const ConversionResult &result, CommMode mode, ScanSource source,
                                        ScanSides sides)
{
    view_.showScan(shownAfter(result));
    showMicrText(source, sides, result.micrText);
    view_.add(scanText::displayComplete);
    view_.enableOtherSide(sides == ScanSides::Both);
    pause();
    if (cancelled_)
        return End::Cancelled;
    giveButtonsBack(mode);
    return End::Displayed;
}

void ScanSequence::awaitStoppedScan(CommMode mode)
{
    PrinterLink &link = setup_.link;
    // Any image connection made before this scan's commands are sent is the
    // stopped scan's, even one that follows its late reply at once: a server
    // of its own listens for it from the start, so that image is neither
    // listed nor kept.
    StatusLines unlisted;
    std::optional<ImageServer> stoppedImage;
    if (imagesOverNetwork(mode) && (link.lateReplyOwed() || link.transferElsewhereOwed())) {
        stoppedImage.emplace(unlisted, server_.limits());
        // One that cannot listen leaves the failure to this scan's own server.
        stoppedImage->StartImageServer(link.settings().sIPAddress);
    }
    if (link.lateReplyOwed()) {
        view_.add(scanText::stoppedScanReply);
        link.awaitRestOfTransfer([&] { return cancelled_ || !link.lateReplyOwed(); });
    }
    const bool connectionOwed = stoppedImage && link.transferElsewhereOwed();
    if (cancelled_ || !(link.restOfTransferOwed() || connectionOwed))
        return;
    view_.add(scanText::restOfStoppedImage);
    link.awaitRestOfTransfer([this] { return cancelled_; });
    if (connectionOwed && !cancelled_)
        takeStoppedImageConnection(*stoppedImage);
}

void ScanSequence::takeStoppedImageConnection(ImageServer &stoppedImage)
{
    PrinterLink &link = setup_.link;
    if (stoppedImage.state() != ImageServer::State::Closed) {
        OneShotTimer timer(clock(), std::int32_t(link.transferElsewhereRemaining().count()));
        timer.setEnabled(true);
        std::uint64_t lastActivity = stoppedImage.activity();
        waitFor(timer, [&] {
            if (stoppedImage.activity() != lastActivity) {
                // Once it has come, it ends as any transfer does.
                lastActivity = stoppedImage.activity();
                timer.restart(std::int32_t(server_.limits().idle.count()));
            }
            return stoppedImage.transferEnded();
        });
    }
    if (!cancelled_)
        link.forgetTransferElsewhere();
}

void ScanSequence::leaveLateReplyToLink(CommMode mode, TimePoint replyTimeEnds)
{
    const bool connectionCame = server_.acceptedConnection();
    const auto left = std::chrono::ceil<Milliseconds>(replyTimeEnds - clock().now());
    setup_.link.dropLateReply(statusReplyLength(mode), std::int32_t(left.count()),
                              std::int32_t(server_.limits().idle.count()),
                              [mode, connectionCame](const Bytes &reply) {
                                  return restAfterStoppedReply(reply, mode, connectionCame);
                              });
}

bool ScanSequence::waitForStatusReply(CommMode mode)
{
    PrinterLink &link = setup_.link;
    const std::size_t replyLength = statusReplyLength(mode);
    OneShotTimer timer(clock(), setup_.timings.statusReplyMs);
    timer.setEnabled(true);
    // An answer wait of the link: a lost connection ends it, and the link
    // does not connect again while it runs.
    const bool ended = link.awaitAnswer(
        timer, [&] { return cancelled_ || std::size_t(std::max(0, link.InputDataLen())) >= replyLength; });
    return ended && !cancelled_;
}

StatusReply ScanSequence::readStatusReply(CommMode mode)
{
    PrinterLink &link = setup_.link;
    // Modes 2 and 3 leave the reply's last byte for the next scan's purge.
    Bytes reply = link.ReadData(3);
    reply += link.ReadData(1);
    if (mode == CommMode::Usb) {
        reply += link.ReadData(6);
        reply += link.ReadData(4);
    }
    const StatusReply status = parseStatusReply(reply, mode);
    view_.add(scanText::commandStatus(status.status));
    if (status.imageLength)
        view_.add(scanText::imageSize(*status.imageLength));
    return status;
}

std::optional<Bytes> ScanSequence::receiveImage(CommMode mode, std::optional<std::uint32_t> announcedLength)
{
    OneShotTimer idle(clock(), std::int32_t(server_.limits().idle.count()));
    idle.setEnabled(true);
    Bytes usbImage;
    // The announced length is within the cap: the buffer never moves as it grows.
    if (mode == CommMode::Usb)
        usbImage.reserve(*announcedLength);
    auto progress = [&]() -> std::uint64_t {
        return mode == CommMode::Usb ? usbImage.size() : server_.activity();
    };
    std::uint64_t lastProgress = progress();
    // Each byte that arrives gives the printer the full idle time again.
    auto restartIdleOnProgress = [&] {
        if (progress() == lastProgress)
            return;
        lastProgress = progress();
        idle.setEnabled(false);
        idle.setEnabled(true);
    };
    auto transferDone = [&] {
        if (mode == CommMode::Usb)
            takeUsbImage(usbImage, *announcedLength);
        restartIdleOnProgress();
        return mode == CommMode::Usb ? usbImage.size() >= *announcedLength : server_.transferEnded();
    };
    const bool ended = waitFor(idle, transferDone);
    // The printer sends what it announced whether or not it is taken, on the
    // link of every later answer.
    if (cancelled_ && mode == CommMode::Usb)
        setup_.link.dropRestOfTransfer(*announcedLength - usbImage.size(), idle.Interval());
    else if (cancelled_ && !server_.acceptedConnection())
        setup_.link.dropTransferElsewhere(std::int32_t(idle.remaining().count()));
    if (!ended || cancelled_)
        return std::nullopt;
    if (mode == CommMode::Usb)
        return usbImage;
    if (server_.state() != ImageServer::State::Done)
        return std::nullopt;
    return server_.takeImage();
}

void ScanSequence::takeUsbImage(Bytes &image, std::uint32_t announcedLength)
{
    PrinterLink &link = setup_.link;
    std::size_t taken = 0;
    while (image.size() < announcedLength && taken < usbTakePerPass) {
        const std::int32_t waiting = link.InputDataLen();
        if (waiting <= 0)
            return;
        const std::size_t wanted =
            std::min<std::size_t>({std::size_t(waiting), announcedLength - image.size(), 32767});
        const Bytes piece = link.ReadData(std::int16_t(wanted));
        if (piece.empty())
            return;
        image += piece;
        taken += piece.size();
    }
}

ConversionResult ScanSequence::convertImage(const Bytes &image)
{
    writing_ = true;
    ScopeEnd written([this] { writing_ = false; });
    // The scan file of the last check goes even when this one cannot be written.
    std::error_code ignored;
    std::filesystem::remove(setup_.images.scanFile(), ignored);
    const BetweenBands goOn = [this] {
        setup_.link.letEventsRun();
        return !cancelled_;
    };
    if (!WriteScanFile(setup_.images, image, view_, goOn))
        return {};
    // The scan file holds exactly these bytes, so they are not read back.
    return convertScan(image, setup_.images, view_, false, goOn);
}

void ScanSequence::showMicrText(ScanSource source, ScanSides sides,
                                const std::optional<std::string> &micrText)
{
    if (sides == ScanSides::Back || source == ScanSource::Front)
        view_.showMicrText("");
    else if (micrText)
        view_.showMicrText(*micrText);
}

void ScanSequence::pause()
{
    OneShotTimer timer(clock(), setup_.timings.pauseMs);
    timer.setEnabled(true);
    waitFor(timer, [] { return false; });
}

ScanSequence::End ScanSequence::recover(CommMode mode, const std::string &reason)
{
    PrinterLink &link = setup_.link;
    link.PurgeOutComm();
    link.Transmit(cmd::realTimeRequest(0x02));
    link.Transmit(cmd::realTimeRequest(0x03));
    link.PurgeInComm();
    server_.close();
    if (mode != CommMode::SerialOnly)
        view_.enableScan(true);
    if (!reason.empty())
        view_.add(reason);
    link.Transmit(cmd::realTimeRequest(0x06));
    view_.add(scanText::clearing);
    return End::Failed;
}

ScanSequence::End ScanSequence::stopWithError(CommMode mode, long number, const std::string &description)
{
    ShowError(view_, "fServer", "Scan/Display", number, description);
    server_.close();
    giveButtonsBack(mode);
    return End::Error;
}

void ScanSequence::giveButtonsBack(CommMode mode)
{
    view_.enableScan(true);
    // Mode 1 has no image channel, so the main window's button stays as the
    // comm-mode dialog set it.
    if (mode != CommMode::SerialOnly)
        view_.enableMainScanButton();
}

bool ScanSequence::waitFor(OneShotTimer &timer, const std::function<bool()> &done)
{
    for (;;) {
        setup_.link.letEventsRun();
        if (cancelled_)
            return false;
        if (done()) {
            timer.setEnabled(false);
            return true;
        }
        if (!timer.Enabled())
            return false;
        setup_.link.waitStep();
    }
}

} // namespace zel::imaging
