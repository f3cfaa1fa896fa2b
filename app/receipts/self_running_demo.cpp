/*
 * Runs the self-running demo loop. Start sends the receipt start and sets lDemoRunning. It then
 * repeats the promotional receipt, an input purge, a paper status request and a wait for the reply
 * until lDemoRunning drops to 0. Every receipt write goes through send, which checks the abandoned
 * flag first. So abandon stops output at the next write, and the private Abandoned exception
 * unwinds to Start. Stop only clears the flag, so the loop ends after the current cycle's wait.
 */
#include "self_running_demo.h"

#include "link/commands.h"
#include "link/link_error.h"
#include "link/prepared_strings.h"
#include "link/printer_link.h"
#include "link/scope_end.h"
#include "link/timer_waits.h"
#include "model_heading.h"
#include "receipt_frame.h"
#include "receipt_text.h"
#include "shell/global_defs.h"
#include "shell/maker_texts.h"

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

} // namespace

SelfRunningDemo::SelfRunningDemo(PrinterLink &link, GlobalDefs &defs) : link_(link), defs_(defs) {}

void SelfRunningDemo::Start()
{
    // Runs on a normal return and on any exception, so lDemoRunning is always 0 once Start is
    // left.
    ScopeEnd end([this] { defs_.lDemoRunning = 0; });
    try {
        // An abandon that came before Start sends nothing at all.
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
    // The flag is tested only after the wait, so a Stop mid-cycle still lets the receipt and its
    // answer wait finish.
    do {
        sendPromotionalReceipt();
        throwIfAbandoned();
        // Clears the input, including the previous cycle's unread answer, before asking again.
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
    // Where oemEditionButRQ120 holds, the partner's name replaces the maker's and the contact
    // block below is left out.
    send(textLine(oemEditionButRQ120(defs_) ? maker::partnerName : maker::name));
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
    // The two-line slogan prints only for models outside thermalHeading.
    if (!thermalHeading(defs_)) {
        send(textLine("Two Heads are better"));
        send(textLine("than one"));
    }
    send(cmd::lineFeed());
    send(doubleHighWide + textLine(starLine));
    send(cmd::lineFeed());
    send(cmd::printMode(PrintMode::Normal));
    if (!oemEditionButRQ120(defs_))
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
    // The timer interval goes back to 1000 ms however the wait ends, including by exception.
    ScopeEnd rest([this] { link_.Timer1().setInterval(timerRestIntervalMs); });
    // Stop does not end the wait: an answer that came after it would be read
    // by the next job as its own.
    if (waitForReply(link_, demoAnswerWaitMs, [this] { return abandoned_; }))
        return;
    // A failed wait means either an abandon or the time limit; an abandon wins. Otherwise the
    // silence is reported, 20000 ms showing as "20 seconds".
    throwIfAbandoned();
    throw PrinterSilent("The printer did not answer the paper status request within " +
                        std::to_string(demoAnswerWaitMs / 1000) + " seconds.");
}

// The one gate for receipt output: each write checks abandoned_ first.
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
