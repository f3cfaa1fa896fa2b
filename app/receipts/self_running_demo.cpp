#include "self_running_demo.h"

#include "link/commands.h"
#include "link/link_error.h"
#include "link/prepared_strings.h"
#include "link/printer_link.h"
#include "maker_texts.h"
#include "model_heading.h"
#include "receipt_frame.h"
#include "receipt_text.h"
#include "shell/global_defs.h"

#include <string_view>

namespace zel {
namespace {

constexpr std::string_view starLine = " * * * * * * * * * * ";
constexpr std::string_view salesOffice = "US Sales Office";
constexpr int feedsBeforeCut = 9;
constexpr int timerRestIntervalMs = 1000;

// Models without the slogan of the thermal/impact printers.
bool thermalHeading(const GlobalDefs &defs)
{
    return thermalModel(defs) || defs.bModelRQ110 || defs.bModelRQ130;
}

bool partnerEdition(const GlobalDefs &defs)
{
    return defs.bModelRQ110 || defs.bModelRQ130 || defs.bModelRQ140;
}

// Leaves Timer1 stopped at its usual interval on every way out of a wait.
class TimerRest
{
public:
    explicit TimerRest(OneShotTimer &timer) : timer_(timer) {}
    ~TimerRest()
    {
        timer_.setEnabled(false);
        timer_.setInterval(timerRestIntervalMs);
    }
    TimerRest(const TimerRest &) = delete;
    TimerRest &operator=(const TimerRest &) = delete;

private:
    OneShotTimer &timer_;
};

// Marks the demo as ended on every way out of Start.
class DemoEnd
{
public:
    DemoEnd(GlobalDefs &defs, bool &running) : defs_(defs), running_(running) { running_ = true; }
    ~DemoEnd()
    {
        defs_.lDemoRunning = 0;
        running_ = false;
    }
    DemoEnd(const DemoEnd &) = delete;
    DemoEnd &operator=(const DemoEnd &) = delete;

private:
    GlobalDefs &defs_;
    bool &running_;
};

} // namespace

SelfRunningDemo::SelfRunningDemo(PrinterLink &link, GlobalDefs &defs) : link_(link), defs_(defs) {}

void SelfRunningDemo::Start()
{
    DemoEnd end(defs_, running_);
    try {
        throwIfAbandoned();
        startReceipt(link_);
        defs_.lDemoRunning = 1;
        goContin();
    } catch (const Abandoned &) {
    }
}

void SelfRunningDemo::Stop()
{
    defs_.lDemoRunning = 0;
}

void SelfRunningDemo::abandon()
{
    abandoned_ = true;
    defs_.lDemoRunning = 0;
}

void SelfRunningDemo::goContin()
{
    do {
        sendPromotionalReceipt();
        throwIfAbandoned();
        link_.PurgeInComm();
        send(cmd::paperSensorStatus());
        // The answer stays unread: the next cycle's purge discards it.
        waitForAnswer();
    } while (defs_.lDemoRunning == 1);
}

void SelfRunningDemo::sendPromotionalReceipt()
{
    const Bytes &doubleHighWide = preparedStrings().sDblHighWide;
    send(cmd::lineFeed());
    send(doubleHighWide);
    send(centredDigit());
    send(textLine(partnerEdition(defs_) ? maker::partnerName : maker::name));
    send(cmd::lineFeed());
    send(Bytes(defs_.sModelName));
    send(cmd::lineFeed());
    send(textLine("Printer"));
    send(cmd::lineFeed());
    send(doubleHighWide + textLine(starLine));
    send(cmd::lineFeed());
    for (std::string_view quality : {"Versatile", "Reliable", "Easy - to - Use"}) {
        send(textLine(quality));
        send(cmd::lineFeed());
    }
    if (!thermalHeading(defs_)) {
        send(textLine("Two Heads are better"));
        send(textLine("than one"));
    }
    send(cmd::lineFeed());
    send(doubleHighWide + textLine(starLine));
    send(cmd::lineFeed());
    send(cmd::printMode(PrintMode::Normal));
    if (!partnerEdition(defs_))
        sendContactBlock();
    for (int feed = 0; feed < feedsBeforeCut; ++feed)
        send(cmd::lineFeed());
    send(preparedStrings().sCut);
}

void SelfRunningDemo::sendContactBlock()
{
    send(textLine(maker::name));
    send(textLine(salesOffice));
    send(textLine(maker::townLine()));
    send(textLine(std::string(maker::telephone) + "  PH"));
    send(textLine(std::string(maker::fax) + "  FX"));
}

void SelfRunningDemo::waitForAnswer()
{
    OneShotTimer &timer = link_.Timer1();
    TimerRest rest(timer);
    timer.setInterval(demoAnswerWaitMs);
    timer.setEnabled(true);
    for (;;) {
        link_.letEventsRun();
        throwIfAbandoned();
        if (link_.InputDataLen() != 0 || defs_.lDemoRunning != 1)
            return;
        if (!timer.Enabled())
            throw LinkError("The printer did not answer the paper status request within " +
                            std::to_string(demoAnswerWaitMs / 1000) + " seconds.");
        link_.waitStep();
    }
}

void SelfRunningDemo::send(const Bytes &data)
{
    throwIfAbandoned();
    link_.Transmit(data);
}

void SelfRunningDemo::throwIfAbandoned() const
{
    if (abandoned_)
        throw Abandoned{};
}

} // namespace zel
