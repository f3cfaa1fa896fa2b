/*
 * Counts nested PrtMsgStart/PrtMsgEnd pairs. The busy box is created lazily, shown on the
 * outermost start and hidden on the matching end, while every pair holds and releases the shared
 * BusyState once.
 */
#include "print_message.h"

#include "frm_print_msg.h"

#include <QGuiApplication>

namespace zel {

void showBusyStateAsPointer(BusyState &state)
{
    state.addListener([](bool busy) {
        if (busy)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    });
}

PrintMessage::PrintMessage(BusyState &state, std::function<void()> letEventsRunOnce)
    : state_(state), letEventsRunOnce_(std::move(letEventsRunOnce))
{}

PrintMessage::~PrintMessage() = default;

void PrintMessage::PrtMsgStart()
{
    state_.hold();
    if (boxDepth_++ == 0) {
        if (!box_)
            box_ = std::make_unique<FrmPrintMsg>();
        box_->placeOnScreen();
        box_->show();
        box_->repaint();
    }
    letEventsRunOnce_();
}

void PrintMessage::PrtMsgEnd()
{
    // Without this, an unmatched end would drive the depth negative and release a hold it never
    // took.
    if (boxDepth_ == 0)
        return;
    if (--boxDepth_ == 0)
        box_->hide();
    state_.release();
    letEventsRunOnce_();
}

bool PrintMessage::boxShown() const
{
    return box_ && box_->isVisible();
}

} // namespace zel
