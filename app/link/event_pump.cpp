#include "event_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <thread>

namespace zel {
namespace {

// Conditions a waiter polls are not all announced by an event (modem lines,
// the USB control's receive count), so a sleep never lasts longer than this;
// 20 wake-ups a second cost well under 1 % of a core.
constexpr Milliseconds longestSleep{50};

} // namespace

void QtEventPump::letEventsRun()
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtEventPump::waitForEvents(Milliseconds atMost)
{
    const Milliseconds sleep = std::clamp(atMost, Milliseconds{0}, longestSleep);
    if (QCoreApplication::instance() == nullptr) {
        std::this_thread::sleep_for(sleep);
        return;
    }
    if (sleep.count() == 0) {
        letEventsRun();
        return;
    }
    // The one-argument processEvents runs what is queued, or blocks until an
    // event arrives; the wake-up timer is the event that ends the sleep when
    // nothing else comes.
    QTimer wakeUp;
    wakeUp.setSingleShot(true);
    wakeUp.start(sleep);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace zel
