// The services of a printer link in real time, with scripted boxes and
// comm-mode dialog, for tests against real ports and sockets.
#pragma once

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

} // namespace zel::testing
