/*
 * Hosts the component runtime on the window thread. QtApartment runs posted tasks as queued calls
 * on a QObject that lives in its thread, and pumps Qt events until a condition holds or a timeout
 * passes. Boxes raised by the runtime go to the prompter on the application's thread. hostUsb1
 * joins the apartment and routes the boxes before it creates the control.
 */
#include "com_host.h"

#include "com/message_box.h"
#include "event_pump.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace zel {

QtApartment::QtApartment() : context_(new QObject) {}

QtApartment::~QtApartment()
{
    // A QObject is deleted in its own thread; from elsewhere, deleteLater hands the deletion to
    // that thread's loop.
    if (QThread::currentThread() == context_->thread())
        delete context_;
    else
        context_->deleteLater();
}

void QtApartment::post(std::function<void()> task)
{
    // Queued even when posted from the owning thread, so the task runs later from the event loop,
    // never inside post.
    QMetaObject::invokeMethod(context_, std::move(task), Qt::QueuedConnection);
}

bool QtApartment::pumpUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    // The deadline uses the steady clock, not the link's Clock.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    QtEventPump pump;
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // At the deadline done is checked once more, so an event handled in the last wait still
        // counts.
        if (left.count() <= 0)
            return done();
        // Each wait is bounded by the time left, so the loop returns close to the deadline.
        pump.waitForEvents(Milliseconds(left.count()));
    }
    return true;
}

void joinWindowThreadApartment()
{
    com::joinApartment(std::make_shared<QtApartment>());
}

namespace {

MessageIcon iconOf(com::MessageIcon icon)
{
    switch (icon) {
    case com::MessageIcon::Information:
        return MessageIcon::Information;
    case com::MessageIcon::Exclamation:
        return MessageIcon::Exclamation;
    case com::MessageIcon::Stop:
        return MessageIcon::Critical;
    case com::MessageIcon::Question:
        return MessageIcon::Question;
    case com::MessageIcon::None:
        break;
    }
    // None, and any value the switch does not name, becomes no icon.
    return MessageIcon::None;
}

} // namespace

void showControlBoxesWith(Prompter &prompter)
{
    com::setMessageBoxHandler([&prompter](const com::MessageBoxRequest &request) {
        const Message message{request.text, request.caption, iconOf(request.icon),
                              request.buttons == com::MessageButtons::OkCancel ? MessageButtons::OkCancel
                                                                               : MessageButtons::Ok};
        MessageAnswer answer = MessageAnswer::Ok;
        QCoreApplication *application = QCoreApplication::instance();
        // With no application, or when already on its thread, the prompter is called directly.
        // Otherwise the call blocks until the window thread has answered, which is also why
        // capturing answer and message by reference holds.
        if (!application || QThread::currentThread() == application->thread())
            answer = prompter.show(message);
        else
            QMetaObject::invokeMethod(
                application, [&] { answer = prompter.show(message); }, Qt::BlockingQueuedConnection);
        // Every answer other than Cancel is reported as Ok.
        return answer == MessageAnswer::Cancel ? com::MessageAnswer::Cancel : com::MessageAnswer::Ok;
    });
}

std::unique_ptr<UsbDispatchControl> hostUsb1(Prompter &prompter)
{
    joinWindowThreadApartment();
    showControlBoxesWith(prompter);
    // Joining the apartment and setting the box handler come first, so the new control finds both
    // in place.
    return UsbDispatchControl::createByClassId();
}

} // namespace zel
