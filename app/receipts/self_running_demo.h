// The self-running demo: a short promotional receipt, cut, and a paper
// status request whose answer paces the next cycle, over and over until the
// operator stops it.
#pragma once

#include "link/bytes.h"

namespace zel {

class PrinterLink;
struct GlobalDefs;

// How long a cycle waits for the answer to its paper status request before
// it takes the printer for gone.
inline constexpr int demoAnswerWaitMs = 20000;

class SelfRunningDemo
{
public:
    SelfRunningDemo(PrinterLink &link, GlobalDefs &defs);

    // "Start": ESC @ and the receipt station, lDemoRunning = 1, then goContin.
    // Returns once the demo has ended. Throws LinkError when the link fails,
    // PrinterSilent when the printer leaves a status request unanswered.
    // lDemoRunning is 0 again on every way out.
    void Start();
    // "Stop": the cycle in progress finishes its receipt and its wait for the
    // answer to its status request (or the wait's time limit); then the demo
    // ends, and only then can another job read from the printer.
    void Stop();
    // The window is closing: nothing more is sent, and a running Start
    // returns at once.
    void abandon();

private:
    struct Abandoned
    {
    };

    void goContin();
    void sendPromotionalReceipt();
    void sendContactBlock();
    void waitForAnswer();
    void send(const Bytes &data);
    void throwIfAbandoned() const;

    PrinterLink &link_;
    GlobalDefs &defs_;
    bool abandoned_ = false;
};

} // namespace zel
