// The main window wired to the link fakes in virtual time, with its
// settings in a temporary configuration folder; RealTimeShellRig runs it on
// the steady clock and Qt's event queue instead.
#pragma once

#include "link/printer_link.h"
#include "shell/busy_state.h"
#include "shell/demo_main.h"
#include "shell/global_defs.h"
#include "shell/settings_store.h"
#include "support/fake_transport.h"
#include "support/link_fakes.h"
#include "support/virtual_time.h"
#include "temporary_config_home.h"

#include <memory>

namespace zel::testing {

struct VirtualTimeServices
{
    VirtualClock clock;
    VirtualEventPump pump{clock};
    VirtualClock *answerClock() { return &clock; }
};

struct RealTimeClockServices
{
    SteadyClock clock;
    QtEventPump pump;
    // Answers of the fakes come at once.
    VirtualClock *answerClock() { return nullptr; }
};

template <typename Time> struct BasicShellRig : Time
{
    explicit BasicShellRig(ProgramControl *programControl = nullptr)
        : program(programControl ? *programControl : throwingProgram)
    {}

    TemporaryConfigHome configHome;
    GlobalDefs defs;
    ScriptedPrompter prompter;
    FakeProgramControl throwingProgram;
    ProgramControl &program;
    ScriptedCommModeChooser chooser;
    BusyState busy;
    FakeTransport serial{this->answerClock()};
    FakeTransport tcp{this->answerClock()};
    FakeTransport usb{this->answerClock()};
    SettingsStore store;
    PrinterLink link{defs.iCommMode, defs.connection,
                     LinkServices{this->clock, this->pump, prompter, program, chooser, busy},
                     LinkTransports{serial, tcp, usb}};
    DemoMain window{DemoMainServices{
        {defs, link, prompter, program, busy, [] { return LocalDateTime{2026, 3, 7, 23, 59, 59}; }},
        tcp,
        store}};
};

struct ShellRig : BasicShellRig<VirtualTimeServices>
{
    using BasicShellRig::BasicShellRig;
};
struct RealTimeShellRig : BasicShellRig<RealTimeClockServices>
{
    using BasicShellRig::BasicShellRig;
};

} // namespace zel::testing
