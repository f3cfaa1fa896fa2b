// The busy box around a printing job (PrtMsgStart / PrtMsgEnd) and the
// hourglass pointer that shows the program-wide busy state.
#pragma once

#include "shell/busy_state.h"

#include <functional>
#include <memory>

namespace zel {

class FrmPrintMsg;

// Shows the hourglass while the busy state is held, whoever holds it. Qt's
// override cursor is a stack; the busy state changes only on its first hold
// and last release, so one push and one pop keep it balanced.
void showBusyStateAsPointer(BusyState &state);

class PrintMessage
{
public:
    // letEventsRunOnce runs the queued window events once (a click that came
    // earlier is handled there, and sees the busy state held).
    PrintMessage(BusyState &state, std::function<void()> letEventsRunOnce);
    ~PrintMessage();

    // Holds the busy state and shows the "Printing..." box (first hold only).
    void PrtMsgStart();
    // Closes the box (last release only) and releases the busy state. An end
    // without a start is ignored.
    void PrtMsgEnd();

    bool boxShown() const;
    BusyState &busyState() { return state_; }

private:
    BusyState &state_;
    std::function<void()> letEventsRunOnce_;
    std::unique_ptr<FrmPrintMsg> box_;
    int boxDepth_ = 0;
};

} // namespace zel
