/*
 * Wires the owned serial, TCP and USB transports into one PrinterLink, and routes TCP resets to
 * its reconnect.
 */
#include "program_link.h"

namespace zel {

// link_ is declared after the three transports, so they exist before it binds to them.
ProgramLink::ProgramLink(CommMode &iCommMode, const ConnectionSettings &settings, LinkServices services,
                         UsbControl &usb1)
    : tcp_(services.clock, services.pump, services.prompter), usb_(usb1),
      link_(iCommMode, settings, services, LinkTransports{serial_, tcp_, usb_})
{
    tcp_.setResetHandler([this] { link_.ReconnectAfterReset(); });
}

} // namespace zel
