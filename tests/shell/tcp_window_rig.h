// The main window on a real TCP client link, for end-to-end tests against
// the virtual printer on 127.0.0.1: real socket events, virtual time.
#pragma once

#include "link/tcp_client.h"
#include "shell_rig.h"
#include "support/loopback_pump.h"

namespace zel::testing {

struct TcpWindowRig
{
    // A connection the printer drops is made again through the link, as in
    // the program.
    TcpWindowRig()
    {
        tcp.setResetHandler([this] { link.ReconnectAfterReset(); });
    }

    // Connects to the printer listening on 127.0.0.1:`port`, in comm mode 3.
    void connectTo(std::uint16_t port)
    {
        defs.connection.sIPAddress = "127.0.0.1";
        defs.connection.lTcpPort = port;
        pump.settled = [this] { return tcp.State() == SocketState::Connected; };
        chooser.pick(CommMode::Ethernet);
        link.OpenComm();
        pump.settled = [] { return true; };
    }

    TemporaryConfigHome configHome;
    GlobalDefs defs;
    VirtualClock clock;
    LoopbackPump pump{clock};
    ScriptedPrompter prompter;
    RecordingProgramControl program;
    ScriptedCommModeChooser chooser;
    BusyState busy;
    FakeTransport serial;
    FakeTransport usb;
    TcpClient tcp{clock, pump, prompter};
    SettingsStore store;
    PrinterLink link{defs.iCommMode, defs.connection,
                     LinkServices{clock, pump, prompter, program, chooser, busy},
                     LinkTransports{serial, tcp, usb}};
    DemoMain window{DemoMainServices{
        {defs, link, prompter, program, busy, [] { return LocalDateTime{2026, 3, 7, 12, 0, 0}; }},
        tcp,
        store}};
};

} // namespace zel::testing
