// The services of a printer link in real time, with scripted boxes and
// comm-mode dialog, for tests against real ports and sockets.
#pragma once

#include "fake_transport.h"
#include "link/printer_link.h"
#include "link_fakes.h"

namespace zel::testing {

struct RealTimeServices
{
    SteadyClock clock;
    QtEventPump pump;
    ScriptedPrompter prompter;
    FakeProgramControl program;
    ScriptedCommModeChooser chooser;
    FakeBusyPointer busy;

    LinkServices services() { return {clock, pump, prompter, program, chooser, busy}; }
};

// A printer link in comm mode 4 in real time, on recording transports; the
// USB one reads as the USB control does.
struct RealTimeUsbLink
{
    RealTimeUsbLink() { usb.readRule = FakeTransport::ReadRule::ExactOrNothing; }

    RealTimeServices services;
    CommMode mode = CommMode::Usb;
    ConnectionSettings settings;
    FakeTransport serial, tcp, usb;
    PrinterLink link{mode, settings, services.services(), LinkTransports{serial, tcp, usb}};
};

} // namespace zel::testing
