#include "event_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <thread>

namespace zel {
namespace {

// Conditions a waiter polls are not all announced by an event (modem lines,
// for one), so a sleep never lasts longer than this.
constexpr Milliseconds longestSleep{20};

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
    letEventsRun();
    if (sleep.count() == 0)
        return;
    // The one-argument processEvents blocks until an event arrives; the
    // wake-up timer is the event that ends the sleep when nothing else comes.
    QTimer wakeUp;
    wakeUp.setSingleShot(true);
    wakeUp.setTimerType(Qt::PreciseTimer);
    wakeUp.start(sleep);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace zel
