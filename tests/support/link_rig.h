// A printer link wired to fakes in virtual time, for tests of the link and
// of the jobs that use it:
//
//   LinkRig rig(CommMode::Ethernet);
//   rig.tcp.answer(hex("1D 49 40 A3"), hex("5F 32 2E 34 31 00"), Milliseconds{100});
//   runTheJob(rig.link);
//   EXPECT_EQ(rig.tcp.writes, expectedWrites);
#pragma once

#include "fake_transport.h"
#include "link/printer_link.h"
#include "link_fakes.h"
#include "virtual_time.h"

namespace zel::testing {

struct LinkRig
{
    explicit LinkRig(CommMode mode = CommMode::SerialOnly) : iCommMode(mode) {}

    // The transport the current mode dispatches to (serial for modes outside 1-4).
    FakeTransport &current();

    CommMode iCommMode;
    ConnectionSettings settings;
    VirtualClock clock;
    VirtualEventPump pump{clock};
    ScriptedPrompter prompter;
    FakeProgramControl program;
    ScriptedCommModeChooser chooser;
    FakeBusyPointer busy;
    FakeTransport serial{&clock};
    FakeTransport tcp{&clock};
    FakeTransport usb{&clock};
    PrinterLink link{iCommMode, settings, LinkServices{clock, pump, prompter, program, chooser, busy},
                     LinkTransports{serial, tcp, usb}};
};

inline FakeTransport &LinkRig::current()
{
    switch (iCommMode) {
    case CommMode::Ethernet:
        return tcp;
    case CommMode::Usb:
        return usb;
    default:
        return serial;
    }
}

} // namespace zel::testing
