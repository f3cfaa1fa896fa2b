#include "printer_link.h"

#include "commands.h"
#include "link_error.h"
#include "scope_end.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace zel {
namespace {

// How long Transmit sleeps between two looks at a busy link.
constexpr Milliseconds busyPollStep{10};
constexpr std::int32_t fixedPauseMs = 1000;
constexpr std::int32_t readyTimeoutMs = 20000;

std::string blankAndNumber(double value)
{
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    std::string text(" ");
    text.append(digits, result.ptr);
    return text;
}

} // namespace

std::string serialSettingsText(const ConnectionSettings &settings)
{
    return blankAndNumber(settings.lBaudRate) + "," + settings.sParity + "," +
           blankAndNumber(settings.lDataBits) + "," + blankAndNumber(settings.dStopBits);
}

Message usbFailureMessage()
{
    return {"The USB Port has failed to open. Please check the\n"
            "cable connections and repower the printer.\n"
            "Click OK to retry, or Cancel to exit the program.",
            "USB Port Error", MessageIcon::Exclamation, MessageButtons::OkCancel};
}

// Registering cannot mend a registry that cannot be read: the registration
// tool would fail on the same file.
Message usbUnavailableMessage(const LinkUnavailable &why)
{
    std::string advice;
    if (why.malformedLine > 0)
        advice =
            "Mend or remove line " + std::to_string(why.malformedLine) + " of " + why.malformedHive + ", ";
    else if (why.registryUnreadable)
        advice = "Make the registry folder and its files readable again, ";
    else
        advice = "Register it with the registration tool, giving the absolute path of its library:\n" +
                 why.registration + "\n";
    return {"The USB port control could not be created: " + why.reason + ".\n" + advice +
                "then start the program again.",
            "USB Control Not Available", MessageIcon::Exclamation, MessageButtons::Ok};
}

Message serialFailureMessage(std::int32_t errorNumber, const std::string &description)
{
    switch (errorNumber) {
    case CommError::PortNotAvailable:
        return {"Selected comm. port is not available. \n"
                "Click OK to select another port, or Cancel to exit the program.",
                "Serial Port Error", MessageIcon::Critical, MessageButtons::OkCancel};
    case CommError::CannotSetCommState:
        return {"Could not set comm. state.  There may be an invalid comm. parameter\n"
                "or the comm. port is not responding or does not exist.\n"
                "Click OK to try different settings, or Cancel to exit the program.",
                "Serial Port Error", MessageIcon::Exclamation, MessageButtons::OkCancel};
    default:
        std::string text = "An unexpected error has occurred.  Please write this number and description \n"
                           "down and mail it to ";
        text.append(supportAddress).append("\n ").append(std::to_string(errorNumber)).append(" ");
        text.append(description)
            .append("\nClick OK to try different settings, or Cancel to exit the program.");
        return {text, "Serial Port Error", MessageIcon::Exclamation, MessageButtons::OkCancel};
    }
}

Message tcpFailureMessage(std::int32_t socketState)
{
    std::string text = "Error connecting to ethernet printer.  Error # ";
    text.append(std::to_string(socketState))
        .append(".\nClick OK to modify the parameters and try again, or Cancel to exit the program.");
    return {text, "Serial Port Error", MessageIcon::Critical, MessageButtons::OkCancel};
}

PrinterLink::PrinterLink(CommMode &iCommMode, const ConnectionSettings &settings, LinkServices services,
                         LinkTransports transports)
    : iCommMode_(iCommMode), settings_(settings), services_(services), transports_(transports),
      timer1_(services.clock, fixedPauseMs), drain_(services.clock, services.pump)
{}

Transport *PrinterLink::transportOfMode()
{
    switch (iCommMode_) {
    case CommMode::SerialOnly:
    case CommMode::SerialWithEthernet:
        return &transports_.serial;
    case CommMode::Ethernet:
        return &transports_.tcp;
    case CommMode::Usb:
        return &transports_.usb;
    }
    return nullptr;
}

Transport *PrinterLink::transportToRead()
{
    Transport *transport = transportOfMode();
    if (drain_.owedOn(transport))
        drain_.finish();
    return transport;
}

void PrinterLink::dropRestOfTransfer(std::uint64_t bytes, std::int32_t idleMs)
{
    if (Transport *transport = transportOfMode())
        drain_.start(*transport, bytes, idleMs);
}

void PrinterLink::dropLateReply(std::size_t length, std::int32_t withinMs, std::int32_t idleMs,
                                AfterReply after)
{
    if (Transport *transport = transportOfMode())
        drain_.startReply(*transport, length, withinMs, idleMs, std::move(after));
}

bool PrinterLink::restOfTransferOwed()
{
    return drain_.owedOn(transportOfMode());
}

void PrinterLink::awaitRestOfTransfer(const std::function<bool()> &giveUp)
{
    if (restOfTransferOwed())
        drain_.finish(giveUp);
}

Bytes PrinterLink::ReadData(std::int16_t numBytes)
{
    Transport *transport = transportToRead();
    return transport != nullptr ? transport->ReadData(numBytes) : Bytes();
}

void PrinterLink::Transmit(const Bytes &sData)
{
    // An answer to this command must never be taken for what a stopped scan
    // still sends; Clear Printer's requests go at once.
    if (!cmd::isRealTimeRequest(sData))
        transportToRead();
    while (CommIsBusy())
        services_.pump.waitForEvents(busyPollStep);
    if (const auto lost = lostConnection())
        reportLoss(*lost);
    Transport *transport = transportOfMode();
    if (transport == nullptr)
        return;
    try {
        transport->Transmit(sData);
    } catch (const ConnectionLost &lost) {
        reportLoss(lost.what());
    }
}

std::optional<std::string> PrinterLink::lostConnection()
{
    Transport *transport = transportOfMode();
    return transport != nullptr ? transport->lostConnection() : std::nullopt;
}

void PrinterLink::reportLoss(const std::string &why)
{
    const BusyPointer &busy = services_.busy;
    const bool toldBefore = busy.busy() && lossToldInSpell_ == busy.spell();
    lossReported_ = true;
    if (busy.busy())
        lossToldInSpell_ = busy.spell();
    // Only a job's end makes the attempt (ReconnectAfterJob, on the busy
    // state's release); a serial or USB link, and a loss met outside a job,
    // wait for Comm Setup.
    const bool attemptFollows = iCommMode_ == CommMode::Ethernet && busy.busy();
    throw ConnectionLost(why, attemptFollows ? AfterLoss::LinkConnectsAgain : AfterLoss::CommSetupConnects,
                         toldBefore);
}

void PrinterLink::PurgeInComm()
{
    if (Transport *transport = transportToRead())
        transport->PurgeInComm();
}

void PrinterLink::PurgeOutComm()
{
    if (Transport *transport = transportOfMode())
        transport->PurgeOutComm();
}

std::int32_t PrinterLink::InputDataLen()
{
    Transport *transport = transportToRead();
    return transport != nullptr ? transport->InputDataLen() : 0;
}

bool PrinterLink::CommIsBusy()
{
    Transport *transport = transportOfMode();
    return transport != nullptr && transport->CommIsBusy();
}

void PrinterLink::CloseComm()
{
    Transport *transport = transportOfMode();
    if (drain_.owedOn(transport))
        drain_.stop();
    if (transport != nullptr)
        transport->CloseComm();
    bPortOpen_ = false;
}

bool PrinterLink::ready()
{
    if (CommIsBusy())
        return false;
    const bool serial = iCommMode_ == CommMode::SerialOnly || iCommMode_ == CommMode::SerialWithEthernet;
    return !serial || transports_.serial.CTSHolding();
}

void PrinterLink::WaitForPrinter()
{
    waitOnTimer1(fixedPauseMs, [] { return false; });
    waitOnTimer1(readyTimeoutMs, [this] { return ready(); });
    timer1_.setInterval(fixedPauseMs);
}

void PrinterLink::WaitTime(std::int32_t lTime)
{
    const std::int64_t ms = std::int64_t{lTime} * 100;
    waitOnTimer1(
        static_cast<std::int32_t>(std::clamp<std::int64_t>(ms, 0, std::numeric_limits<std::int32_t>::max())),
        [] { return false; });
}

bool PrinterLink::waitOnTimer1(std::int32_t intervalMs, const std::function<bool()> &done)
{
    timer1_.setInterval(intervalMs);
    timer1_.setEnabled(true);
    ++pauses_;
    ScopeEnd end([this] { --pauses_; });
    return waitOn(timer1_, done, false);
}

bool PrinterLink::awaitAnswer(std::int32_t intervalMs, const std::function<bool()> &answered)
{
    timer1_.setInterval(intervalMs);
    timer1_.setEnabled(true);
    return awaitAnswer(timer1_, answered);
}

bool PrinterLink::awaitAnswer(OneShotTimer &timer, const std::function<bool()> &answered)
{
    ++answerWaits_;
    ScopeEnd end([this] { --answerWaits_; });
    return waitOn(timer, answered, true);
}

bool PrinterLink::waitOn(OneShotTimer &timer, const std::function<bool()> &done, bool forAnswer)
{
    for (;;) {
        services_.pump.letEventsRun();
        if (done()) {
            timer.setEnabled(false);
            return true;
        }
        if (forAnswer || streamUnderway()) {
            // No answer can come any more; and a new connection would take
            // the rest of a command or a job for commands of its own.
            if (const auto lost = lostConnection()) {
                timer.setEnabled(false);
                reportLoss(*lost);
            }
        } else {
            // A printer that restarts drops the connection in the pause
            // after its reset command; the job goes on over a new one.
            ReconnectAfterReset();
        }
        if (!timer.Enabled())
            return false;
        services_.pump.waitForEvents(timer.remaining());
    }
}

void PrinterLink::waitStep()
{
    runTurn([this] { services_.pump.waitForEvents(timer1_.Enabled() ? timer1_.remaining() : busyPollStep); });
}

void PrinterLink::letEventsRun()
{
    runTurn([this] { services_.pump.letEventsRun(); });
}

void PrinterLink::runTurn(const std::function<void()> &turn)
{
    if (!services_.busy.busy()) {
        turn();
        return;
    }
    ++turnsBetweenWrites_;
    ScopeEnd end([this] { --turnsBetweenWrites_; });
    turn();
}

bool PrinterLink::streamUnderway() const
{
    return answerWaits_ > 0 || commandsInPieces_ > 0 || turnsBetweenWrites_ > 0;
}

void PrinterLink::chooseCommMode()
{
    iCommMode_ = services_.chooser.chooseCommMode();
}

void PrinterLink::OpenComm()
{
    chooseCommMode();
    if (!openAtRetryPoint())
        return;
    HourglassHold hourglass(services_.busy);
    PurgeInComm();
}

void PrinterLink::ReconnectAfterReset()
{
    // A second reset while the new connection is being made must not start
    // an attempt inside the attempt. An answer wait ends with the lost
    // connection rather than take an answer from a new one, and between its
    // writes a job is not connected behind its back, not even in the pause
    // of a handler that runs there.
    const bool jobBetweenWrites = services_.busy.busy() && pauses_ == 0;
    if (iCommMode_ != CommMode::Ethernet || reconnecting_ || streamUnderway() || lossReported_ ||
        jobBetweenWrites || !lostConnection())
        return;
    reconnecting_ = true;
    ScopeEnd end([this] { reconnecting_ = false; });
    openAtRetryPoint();
}

void PrinterLink::ReconnectAfterJob()
{
    if (services_.busy.busy())
        return;
    lossReported_ = false;
    ReconnectAfterReset();
}

void PrinterLink::sendInPieces(const std::function<void()> &send)
{
    ++commandsInPieces_;
    ScopeEnd end([this] { --commandsInPieces_; });
    send();
}

bool PrinterLink::openAtRetryPoint()
{
    lossReported_ = false;
    for (;;) {
        Message failure;
        try {
            switch (iCommMode_) {
            case CommMode::Ethernet:
                connectTcp();
                return true;
            case CommMode::Usb:
                if (openUsb())
                    return false;
                explainUnavailableUsb();
                if (services_.prompter.show(usbFailureMessage()) == MessageAnswer::Cancel) {
                    services_.program.endNow();
                    return false;
                }
                continue;
            default:
                openSerial();
                return true;
            }
        } catch (const TcpConnectFailed &error) {
            failure = tcpFailureMessage(error.state());
        } catch (const CommError &error) {
            failure = serialFailureMessage(error.number(), error.what());
        }
        if (services_.prompter.show(failure) == MessageAnswer::Cancel) {
            services_.program.endNow();
            return false;
        }
        chooseCommMode();
    }
}

void PrinterLink::connectTcp()
{
    // A click during the 5 s of a reconnect outside a job is refused as
    // during a job: it would only find the connection not yet made.
    std::optional<HourglassHold> hourglass;
    if (reconnecting_)
        hourglass.emplace(services_.busy);
    transports_.tcp.InitComm(settings_);
}

void PrinterLink::openSerial()
{
    if (bPortOpen_) {
        transports_.serial.CloseComm();
        bPortOpen_ = false;
    }
    transports_.serial.InitComm(settings_);
    bPortOpen_ = transports_.serial.PortOpen();
    if (iCommMode_ == CommMode::SerialWithEthernet) {
        // Only proves that the printer's TCP port answers; images come to the
        // program's own server.
        transports_.tcp.InitComm(settings_);
        transports_.tcp.CloseComm();
    }
}

// The failure box alone sends the operator to the cable; when the control
// itself is missing, that is said first, once a run (it is created once).
void PrinterLink::explainUnavailableUsb()
{
    if (usbUnavailableShown_)
        return;
    if (const auto why = transports_.usb.unavailable()) {
        usbUnavailableShown_ = true;
        services_.prompter.show(usbUnavailableMessage(*why));
    }
}

bool PrinterLink::openUsb()
{
    if (transports_.usb.PortOpen())
        return true;
    transports_.usb.InitComm(settings_);
    return transports_.usb.PortOpen();
}

} // namespace zel
