#include "usb_port_host.h"

#include "com/apartment.h"
#include "com/message_box.h"
#include "com_host.h"

namespace zel {

namespace {

std::unique_ptr<UsbDispatchControl> hostedControl(Prompter &prompter)
{
    joinWindowThreadApartment();
    showControlBoxesWith(prompter);
    return UsbDispatchControl::createByClassId();
}

} // namespace

UsbPortHost::UsbPortHost(Prompter &prompter) : usb1_(hostedControl(prompter)), transport_(*usb1_) {}

// The control goes first: its reader may still need the apartment and the
// prompter while it ends.
UsbPortHost::~UsbPortHost()
{
    usb1_.reset();
    com::setMessageBoxHandler({});
    com::leaveApartment();
}

} // namespace zel
