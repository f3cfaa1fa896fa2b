// The running program: the real services, the link over its real transports
// and the hosted USB control, and the main window wired to them.
#pragma once

#include "link/clock.h"
#include "link/event_pump.h"
#include "link/program_link.h"
#include "shell/busy_state.h"
#include "shell/comm_mode_dialog_chooser.h"
#include "shell/connection_editing.h"
#include "shell/demo_main.h"
#include "shell/exit_program_control.h"
#include "shell/global_defs.h"
#include "shell/message_box_prompter.h"
#include "shell/settings_store.h"

#include <memory>

namespace zel {

class DemoProgram
{
public:
    DemoProgram();
    ~DemoProgram();

    DemoMain &window() { return *window_; }

private:
    SteadyClock clock_;
    QtEventPump pump_;
    MessageBoxPrompter prompter_;
    ExitProgramControl program_;
    BusyState busy_;
    GlobalDefs defs_;
    SettingsStore store_;
    std::unique_ptr<UsbControl> usb1_;
    ConnectionEditing editing_;
    CommModeDialogChooser chooser_;
    ProgramLink link_;
    std::unique_ptr<DemoMain> window_;
};

} // namespace zel
