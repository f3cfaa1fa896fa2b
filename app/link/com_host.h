// What the program does as the host of the component runtime: it joins the
// window thread to an apartment that runs calls from other threads in Qt's
// event queue, and shows the boxes of its controls through its prompter.
#pragma once

#include "com/apartment.h"
#include "prompter.h"
#include "usb_dispatch_control.h"

#include <QObject>
#include <memory>

namespace zel {

// Tasks posted to it run in the event loop of the thread that made it.
class QtApartment final : public com::Apartment
{
public:
    QtApartment();
    ~QtApartment() override;

    void post(std::function<void()> task) override;
    bool pumpUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout) override;

private:
    QObject *context_; // lives in the owning thread; its deletion drops tasks still queued
};

// Joins the calling (window) thread to a new QtApartment.
void joinWindowThreadApartment();

// Routes every box of the runtime and its controls to prompter, on the
// window thread, also when a control's own thread shows it.
void showControlBoxesWith(Prompter &prompter);

// Usb1 as the program hosts it: the window thread joined to an apartment, the
// control's boxes shown through prompter, the control created by its class id.
std::unique_ptr<UsbDispatchControl> hostUsb1(Prompter &prompter);

} // namespace zel
