// The main window wired to the link fakes in virtual time, with its
// settings in a temporary configuration folder.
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

struct ShellRig
{
    explicit ShellRig(ProgramControl *programControl = nullptr)
        : program(programControl ? *programControl : throwingProgram)
    {}

    TemporaryConfigHome configHome;
    GlobalDefs defs;
    VirtualClock clock;
    VirtualEventPump pump{clock};
    ScriptedPrompter prompter;
    FakeProgramControl throwingProgram;
    ProgramControl &program;
    ScriptedCommModeChooser chooser;
    BusyState busy;
    FakeTransport serial{&clock};
    FakeTransport tcp{&clock};
    FakeTransport usb{&clock};
    SettingsStore store;
    PrinterLink link{defs.iCommMode, defs.connection,
                     LinkServices{clock, pump, prompter, program, chooser, busy},
                     LinkTransports{serial, tcp, usb}};
    DemoMain window{DemoMainServices{
        {defs, link, prompter, program, busy, [] { return LocalDateTime{2026, 3, 7, 23, 59, 59}; }},
        tcp,
        store}};
};

} // namespace zel::testing
